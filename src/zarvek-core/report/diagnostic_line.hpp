// The text line of one finding, as the text report and the lint command's messages show it.
#pragma once

#include <string>

#include "zarvek-core/diagnostic.hpp"

namespace zarvek_core {

// "{path}:{line}:{column}: {severity} [{rule}] {message}" (line and column as the finding
// holds them, also for a file-level one), or "(change): {severity} [{rule}] {message}" when
// the path is empty; no line break. The path, rule and message are shown with their controls
// escaped (`platform::reader::one_line`), line breaks included: one finding is one line, and a
// file name or a message cannot drive the terminal or forge a line of a CI log.
std::string display_diagnostic_line(const Diagnostic& diagnostic);

}  // namespace zarvek_core
