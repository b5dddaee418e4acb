// Rendering of TOML reading errors with their place: position and excerpt, or key path.
#include "zarvek-config/toml_error_text.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace zarvek_config {

namespace {

// The text of 1-based line `number`, without its line break; none past the end.
std::optional<std::string_view> line_of(std::string_view source, std::uint32_t number) {
  std::size_t start = 0;
  for (std::uint32_t line = 1; line < number; ++line) {
    const std::size_t newline = source.find('\n', start);
    if (newline == std::string_view::npos) return std::nullopt;
    start = newline + 1;
  }
  std::string_view line = source.substr(start);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// White space that lines a caret up under 1-based character `column` of `line`: a tab for
// each tab of the line before it, a space for every other character.
std::string caret_padding(std::string_view line, std::uint32_t column) {
  std::string out;
  std::uint32_t characters = 0;
  for (std::size_t i = 0; i < line.size() && characters + 1 < column; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation bytes belong to the character before
    out += byte == '\t' ? '\t' : ' ';
    ++characters;
  }
  return out;
}

}  // namespace

std::string toml_error_text(const platform::ReadError& error, std::optional<std::string_view> source) {
  std::string out;
  if (source && error.position) {
    const auto [line, column] = *error.position;
    out = fmt::format("line {}, column {}", line, column);
    if (!error.path.empty()) out += fmt::format(" (at `{}`)", error.path);
    out += ": " + error.message;
    if (const auto raw = line_of(*source, line)) {
      // a setting from the command line need not be UTF-8; the message must be
      const std::string text = platform::utf8_lossy(*raw);
      const std::string gutter(fmt::formatted_size("{}", line), ' ');
      out += fmt::format("\n{} |\n{} | {}\n{} | {}^", gutter, line, text, gutter, caret_padding(text, column));
    }
  } else {
    out = error.message;
    if (!error.path.empty()) out += fmt::format("\nat key `{}`", error.path);
  }
  return std::string(platform::trim_white_space_end(out));
}

}  // namespace zarvek_config
