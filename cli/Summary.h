// The per-file report of korven-convert: what the results dialog shows, as
// text or JSON, plus the messages the conversion gave.
#pragma once

#include <string>
#include <vector>

#include "engine/driver/ConversionResults.h"
#include "platform/Messages.h"

namespace korven::cli {

struct FileReport {
    std::string input;
    std::string module;                 // the module written (empty when none)
    bool converted = false;
    bool inputMissing = false;          // the name is neither a file nor a directory
    std::vector<Message> messages;      // errors and notes, in order
    ConversionResults results;          // valid when converted
    uint32_t moduleBytes = 0;
};

std::string textReport(const FileReport& report);
std::string jsonReports(const std::vector<FileReport>& reports);
// The text as the contents of a JSON string: well-formed UTF-8 as it is,
// every other byte taken as a Latin-1 character, so that the document is
// valid UTF-8 whatever the bytes of names and paths.
std::string jsonEscape(const std::string& text);
bool isValidUtf8(const std::string& text);
// The bytes as lower-case hexadecimal digits, two a byte.
std::string hexBytes(const std::string& bytes);
// "name":"<path>", followed by "nameRaw":"<hex bytes>" when the path is not
// UTF-8, so that its bytes can be recovered.
std::string jsonPathFields(const std::string& name, const std::string& path);

} // namespace korven::cli
