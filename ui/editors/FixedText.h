// Texts of the fixed-width byte fields in instrument files and the patch
// set: names arrive as bytes (UTF-8 in newer files, Latin-1 in older ones)
// and go back as UTF-8 within the field's width, without cutting a
// character in two. Callers write a text back only when it was changed, so
// that an unchanged name keeps its bytes.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace korven::ui {

// The text of up to maxBytes bytes (fewer when a zero byte comes first):
// UTF-8 when they decode as such (a character cut off by the end of a full
// field is left out), else Latin-1.
QString fixedFieldText(const char* bytes, size_t maxBytes);

// The UTF-8 bytes of `text`, cut to at most maxBytes at a character boundary.
std::string fixedFieldBytes(const QString& text, size_t maxBytes);

// A path in the filesystem's encoding, cut to at most maxBytes at a
// character boundary.
std::string fixedPathBytes(const QString& path, size_t maxBytes);

} // namespace korven::ui
