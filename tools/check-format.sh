#!/usr/bin/env bash
# Checks that the C++ lines a change adds or edits follow .clang-format; the
# rest of the tree is left as it is (it is not reformatted wholesale).
#
#   tools/check-format.sh [--fix] [BASE]
#
# BASE is the commit the change is measured from; the working tree (with
# uncommitted edits) is compared with it. Without BASE:
#   - on a branch other than main: the merge base with main (the branch's work);
#   - otherwise (CI on a clean clone of main, where HEAD is the landing's merge
#     commit): HEAD's first parent, so that everything the landing added is checked.
# KORVEN_FORMAT_BASE also sets BASE. --fix formats those lines in place instead.
# Exits 1 and prints the needed edits when a changed line is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
base=${1:-${KORVEN_FORMAT_BASE:-}}

formatter=clang-format-diff-14
command -v "$formatter" >/dev/null || {
  echo "check-format.sh: $formatter is missing (Debian package clang-format-14: tools/install-deps.sh)" >&2
  exit 1
}

if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-format.sh: not a git checkout, nothing to compare with: skipped" >&2
  exit 0
fi

if [ -z "$base" ]; then
  branch=$(git symbolic-ref --quiet --short HEAD || true)
  if [ -n "$branch" ] && [ "$branch" != main ] && git rev-parse --verify --quiet main >/dev/null; then
    base=$(git merge-base HEAD main)
  elif git rev-parse --verify --quiet 'HEAD^1' >/dev/null; then
    base='HEAD^1'
  else
    echo "check-format.sh: HEAD has no parent in this clone (first commit or shallow clone): skipped" >&2
    exit 0
  fi
fi

changes=$(git diff -U0 --no-color --no-ext-diff --src-prefix=a/ --dst-prefix=b/ "$base" -- '*.cpp' '*.h')
if [ "$fix" = 1 ]; then
  printf '%s\n' "$changes" | "$formatter" -p1 -i -regex '.*\.(cpp|h)'
  exit 0
fi
needed=$(printf '%s\n' "$changes" | "$formatter" -p1 -regex '.*\.(cpp|h)')
if [ -n "$needed" ]; then
  printf '%s\n' "$needed"
  echo "check-format.sh: the lines above, changed since $base, do not follow .clang-format;" \
    "tools/check-format.sh --fix $base formats them" >&2
  exit 1
fi
echo "check-format.sh: the lines changed since $base follow .clang-format"
