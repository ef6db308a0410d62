// The per-file report of korven-convert: what the results dialog shows, as
// text or JSON, plus the messages the conversion gave.
#pragma once

#include <string>
#include <vector>

#include "engine/ConversionResults.h"
#include "platform/Messages.h"

namespace korven::cli {

struct FileReport {
    std::string input;
    std::string module;                 // the module written (empty when none)
    bool converted = false;
    std::vector<Message> messages;      // errors and notes, in order
    ConversionResults results;          // valid when converted
    uint32_t moduleBytes = 0;
};

std::string textReport(const FileReport& report);
std::string jsonReports(const std::vector<FileReport>& reports);
std::string jsonEscape(const std::string& text);

} // namespace korven::cli
