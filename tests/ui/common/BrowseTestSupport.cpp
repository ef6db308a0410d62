/*
 * Walks a file list from top to bottom and collects the matching names; no match gives an empty
 * vector.
 */
#include "BrowseTestSupport.h"

namespace korven::test {

std::vector<std::string> entryNames(const ui::FileList& list, ui::EntryKind kind) {
    std::vector<std::string> names;
    for (int row = 0; row < list.count(); ++row)
        if (list.entry(row).kind == kind) names.push_back(list.entry(row).name);
    return names;
}

} // namespace korven::test
