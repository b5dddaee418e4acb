// Rendering of TOML reading errors with their place: position and excerpt, or key path.
#include "zarvek-config/toml_error_text.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"
#include "platform/text/excerpt.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_config {

std::string toml_error_text(const platform::ReadError& error, std::optional<std::string_view> source) {
  std::string out;
  if (source && error.position) {
    const auto [line, column] = *error.position;
    out = fmt::format("line {}, column {}", line, column);
    if (!error.path.empty()) out += fmt::format(" (at `{}`)", platform::reader::one_line(error.path));
    out += ": " + error.message;
    if (const auto excerpt = platform::caret_excerpt(platform::LineIndex(*source), *error.position)) {
      out += "\n" + *excerpt;
    }
  } else {
    out = error.message;
    if (!error.path.empty()) out += fmt::format("\nat key `{}`", platform::reader::one_line(error.path));
  }
  return std::string(platform::trim_white_space_end(out));
}

std::string toml_error_place_text(const platform::ReadError& error) {
  return platform::reader::place_only(error.position, kLinkedConfigSentence);
}

}  // namespace zarvek_config
