// Texts of several lines held as their lines: how the program keeps a text that it lays out in
// lines (a list of problems, an excerpt, a README it shows), so that each line is written as a
// line of its own (platform/io/output_lines.hpp) and nothing inside one can add another.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lines of a text whose own line feeds lay it out (a README, what another program wrote
// line by line): the parts between its line feeds, without the empty part after a last one.
// Any other control stays in its line, to be escaped when the line is written.
std::vector<std::string> split_lines(std::string_view text);

// The same for the parts of a text that each end with `end` (the NUL that ends each word of a
// command line, say): a last part without it is a part too, an empty one after it is not.
std::vector<std::string> split_ended(std::string_view text, char end);

// The lines joined by "\n", with nothing after the last: the text of a message of several lines
// where a single text is wanted (a test, a debug text).
std::string joined_lines(std::span<const std::string> lines);

}  // namespace platform
