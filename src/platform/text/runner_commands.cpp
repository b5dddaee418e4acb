// Finding and escaping the marks of a CI runner's workflow commands in a line of output.
#include "platform/text/runner_commands.hpp"

#include <unicode/uchar.h>

#include "platform/text/utf8.hpp"

namespace platform {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The byte offset of the first colon of a "::" that starts the line for the runner, or kNone.
std::size_t leading_command_colon(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t next = at;
    if (!passed_over_before_command(next_code_point(line, next))) break;
    at = next;
  }
  if (at >= line.size() || line[at] != ':') return kNone;
  for (std::size_t next = at + 1; next < line.size();) {
    const char32_t c = next_code_point(line, next);
    if (c == U':') return at;
    if (!ignored_in_command_mark(c)) return kNone;
  }
  return kNone;
}

}  // namespace

bool ignored_in_command_mark(char32_t c) {
  // Erring towards "ignored" only escapes a character more; the controls are written escaped
  // in a line, but a JSON string holds DEL and the C1 controls as they are.
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  const auto code = static_cast<UChar32>(c);
  const auto type = u_charType(code);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
         u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

bool passed_over_before_command(char32_t c) { return is_white_space(c) || ignored_in_command_mark(c); }

AnywhereMark AnywhereMarks::ends_mark(char32_t c) {
  static constexpr char32_t kLetters[] = {U'v', U's', U'o'};
  if (c == U'#') {
    // a number sign after letters starts a mark afresh: "##v##vso[" holds "##vso["
    if (letters_ != 0) {
      number_signs_ = 1;
      letters_ = 0;
    } else if (number_signs_ < 2) {
      ++number_signs_;
    }
    return AnywhereMark::None;
  }
  if (number_signs_ == 0) return AnywhereMark::None;
  if (c == U'[') {
    AnywhereMark mark = AnywhereMark::None;
    if (number_signs_ == 2 && letters_ == 0) mark = AnywhereMark::Older;
    if (number_signs_ == 2 && letters_ == 3) mark = AnywhereMark::Logging;
    number_signs_ = 0;
    letters_ = 0;
    return mark;
  }
  if (number_signs_ == 2 && letters_ < 3 && c == kLetters[letters_]) {
    ++letters_;
    return AnywhereMark::None;
  }
  if (!ignored_in_command_mark(c)) {
    number_signs_ = 0;
    letters_ = 0;
  }
  return AnywhereMark::None;
}

std::string without_runner_commands(std::string_view line, bool own_command) {
  // The GitHub runner reads a line that starts with "::" as that command and never looks for the
  // older form in it: a workflow command of the program's own keeps the "##[" of a value inside
  // it (a file named `x##[error]y.py` is annotated as that file). The Azure agent looks for its
  // mark in every line, that one too.
  const bool own = own_command && line.starts_with("::");
  const std::size_t colon = own ? kNone : leading_command_colon(line);
  // Most lines hold no mark: they are returned as they are without a walk through their characters.
  const bool may_hold_marks = line.find('#') != std::string_view::npos && line.find('[') != std::string_view::npos;
  if (colon == kNone && !may_hold_marks) return std::string(line);
  std::string out;
  out.reserve(line.size() + 8);
  AnywhereMarks marks;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = at;
    const char32_t c = next_code_point(line, at);
    const AnywhereMark mark = marks.ends_mark(c);
    if (mark == AnywhereMark::Logging || (mark == AnywhereMark::Older && !own)) {
      out += "\\u{5b}";
    } else if (start == colon) {
      out += "\\u{3a}";
    } else {
      out.append(line.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace platform
