// Rendering of TOML reading errors with their place: position and excerpt, or key path.
#include "zarvek-config/toml_error_text.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"
#include "platform/text/excerpt.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_config {

// Turns a reading error into lines for display, in one of two forms: place, message and excerpt
// when both the source and a position are given, otherwise the bare message and, if there is one,
// the key path. toml_error_place_text passes on only the position, with a fixed sentence in place
// of the message.
std::vector<std::string> toml_error_text(const platform::ReadError& error, std::optional<std::string_view> source) {
  std::vector<std::string> lines;
  if (source && error.position) {
    const auto [line, column] = *error.position;
    std::string sentence = fmt::format("line {}, column {}", line, column);
    if (!error.path.empty()) sentence += fmt::format(" (at `{}`)", platform::reader::one_line(error.path));
    lines.push_back(sentence + ": " + error.message);
    if (auto excerpt = platform::caret_excerpt(platform::LineIndex(*source), *error.position)) {
      lines.insert(lines.end(), excerpt->begin(), excerpt->end());
    }
  } else {
    lines.push_back(error.message);
    if (!error.path.empty()) lines.push_back(fmt::format("at key `{}`", platform::reader::one_line(error.path)));
  }
  // Both branches push at least one line, so back() is valid even without an excerpt.
  lines.back() = std::string(platform::trim_white_space_end(lines.back()));
  return lines;
}

std::string toml_error_place_text(const platform::ReadError& error) {
  return platform::reader::place_only(error.position, kLinkedConfigSentence);
}

}  // namespace zarvek_config
