// Message builders shared by every typed reader.
#include "platform/reader/messages.hpp"

#include <fmt/format.h>
#include <cmath>

#include "platform/text/runner_commands.hpp"
#include "platform/text/utf8.hpp"

namespace platform::reader {

std::string describe_unit() { return "unit value"; }
std::string describe_bool(bool value) { return fmt::format("boolean `{}`", value ? "true" : "false"); }
std::string describe_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_unsigned(std::uint64_t value) { return fmt::format("integer `{}`", value); }
// Goes through `float_text` because fmt's plain form may carry an exponent and drops the fraction
// of a whole number.
std::string describe_float(double value) { return fmt::format("floating point `{}`", float_text(value)); }
// Cut before escaping, so the limit counts characters of the source text and no escape is split;
// the "…" lands inside the quotes.
std::string describe_string(std::string_view text) { return "string " + quoted(excerpt(text)); }
std::string describe_sequence() { return "sequence"; }
std::string describe_map() { return "map"; }
std::string describe_enum() { return "enum"; }

// An empty list falls through to a bare "one of ", which is why `unknown_variant` and
// `unknown_field` branch on emptiness before calling.
std::string one_of(std::span<const std::string_view> words) {
  if (words.size() == 1) return fmt::format("`{}`", words[0]);
  if (words.size() == 2) return fmt::format("`{}` or `{}`", words[0], words[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", words[i]);
  }
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}
std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }
std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string unknown_variant(std::string_view word, std::span<const std::string_view> allowed) {
  if (allowed.empty()) return fmt::format("unknown variant `{}`, there are no variants", one_line(excerpt(word)));
  return fmt::format("unknown variant `{}`, expected {}", one_line(excerpt(word)), one_of(allowed));
}
std::string unknown_field(std::string_view word, std::span<const std::string_view> allowed) {
  if (allowed.empty()) return fmt::format("unknown field `{}`, there are no fields", one_line(excerpt(word)));
  return fmt::format("unknown field `{}`, expected {}", one_line(excerpt(word)), one_of(allowed));
}
std::string untagged_enum(std::string_view type_name) {
  return fmt::format("data did not match any variant of untagged enum {}", type_name);
}

std::string wanted_string_or_table() { return "wanted string or table"; }
// Meant for counts other than 1, as a count of 1 would get the second text as well.
std::string wanted_one_element(std::size_t entries) {
  if (entries == 0) return "wanted exactly 1 element, found 0 elements";
  return "wanted exactly 1 element, more than 1 element";
}
std::string expected_empty_table() { return "expected empty table"; }
std::string expected_empty_array() { return "expected empty array"; }
std::string expected_table_found(std::string_view kind) { return fmt::format("expected table, found {}", kind); }

// Takes the digits from fmt and, when they come with an exponent, moves the decimal point by hand,
// so the value keeps its shortest round-trip digits. NaN and the infinities return first, since
// the ".0" step at the end would otherwise turn "inf" into "inf.0".
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // fmt's shortest round-trip form, possibly with an exponent ("1e+100", "1.5e-07")
  const std::string shortest = fmt::format("{}", value);
  std::string out;
  std::string_view s = shortest;
  // The sign is set aside so that padding zeros go between it and the digits: -1.5e-07 becomes
  // "-0.00000015".
  if (!s.empty() && s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  if (e == std::string_view::npos) {
    out += s;
  } else {
    const std::string_view mantissa = s.substr(0, e);
    // `std::stoi` accepts the sign and leading zeros of the exponent: "+100" gives 100, "-07"
    // gives -7.
    const int exponent = std::stoi(std::string(s.substr(e + 1)));
    std::string digits;
    int point = 0;  // digits before the decimal point in the mantissa
    bool seen_point = false;
    for (char c : mantissa) {
      if (c == '.') {
        seen_point = true;
        continue;
      }
      digits += c;
      if (!seen_point) ++point;
    }
    // From here `point` is where the decimal point falls counted from the first digit; it can be
    // negative or lie past the last digit.
    point += exponent;
    if (point <= 0) {
      // For "1.5e-07" the digits are "15" and `point` is 1 - 7 = -6, so six zeros follow "0.",
      // giving "0.00000015".
      out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      // For "1e+100" the digit is "1" and `point` is 101, so 100 zeros are appended; the ".0" is
      // added below.
      out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
  }
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string quoted(std::string_view text) { return fmt::format("\"{}\"", escaped(text)); }

namespace {

// The characters that a terminal or a line-based log can act on rather than show: the C0
// controls with DEL, the C1 controls (CSI, NEL and the others, some terminals obey them), and the
// bidirectional controls that reorder what a reader sees.
bool is_terminal_control(char32_t c) {
  // Line feed, carriage return and tab count as controls here; `escape_text` makes the exceptions
  // its caller asks for.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x61C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The escape of one such character.
void append_control_escape(std::string& out, char32_t c) {
  switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\0': out += "\\0"; break;
    default: out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  }
}

// The keep flags are consulted for single-byte characters only; the C1 and bidirectional controls
// are escaped under every choice.
struct EscapeChoice {
  bool quote_marks;  // `"` and `\` escaped too, as in a quoted text
  bool keep_line_feeds;
  bool keep_layout = false;  // tabs, and carriage returns that end a line, kept too
  bool keep_tabs = false;
};

// Whether the control at `at` of the text lays out the lines of a multi-line text.
bool is_layout_control(std::string_view text, std::size_t at) {
  // A carriage return counts only directly before a line feed: in "\r\r\n" the first is escaped
  // and the second kept.
  return text[at] == '\t' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

// `text` with its terminal controls escaped; a byte that starts no well-formed UTF-8 sequence
// shows as U+FFFD, so what is written is always well-formed.
std::string escape_text(std::string_view text, EscapeChoice choice) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // Stepped before the tests, so the layout check below needs `i - 1` to look at this byte.
      ++i;
      if (choice.quote_marks && (byte == '"' || byte == '\\')) {
        // The backslash is escaped along with the quote so that a backslash and "n" in the text
        // stay distinct from an escaped line feed.
        out += '\\';
        out += static_cast<char>(byte);
      } else if (is_terminal_control(byte) && !(choice.keep_line_feeds && byte == '\n') &&
                 !(choice.keep_tabs && byte == '\t') && !(choice.keep_layout && is_layout_control(text, i - 1))) {
        append_control_escape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      continue;
    }
    const std::size_t start = i;
    // Moves `i` past what it decoded, which is what advances the loop here. A U+FFFD that the text
    // itself holds takes three bytes and is copied; one that took a single byte marks a malformed
    // byte.
    const char32_t c = next_code_point(text, i);
    if (is_terminal_control(c)) {
      append_control_escape(out, c);
    } else if (c == 0xFFFD && i - start == 1) {
      out += "\xEF\xBF\xBD";  // U+FFFD
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

std::string escaped(std::string_view text) {
  return escape_text(text, {.quote_marks = true, .keep_line_feeds = false});
}

std::string one_line(std::string_view text) {
  return escape_text(text, {.quote_marks = false, .keep_line_feeds = false});
}

std::string output_line_text(std::string_view text, bool own_command) {
  // Escaping runs first, so the command check sees one line without line breaks, as it will be
  // written.
  return without_runner_commands(escape_text(text, {.quote_marks = false, .keep_line_feeds = false, .keep_tabs = true}),
                                 own_command);
}

std::string page_text(std::string_view text) {
  return escape_text(text, {.quote_marks = false, .keep_line_feeds = true, .keep_layout = true});
}

// Tabs and line breaks count, quotes and backslashes do not. A malformed byte decodes to U+FFFD
// and so is not reported, though `one_line` replaces it.
bool holds_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (is_terminal_control(next_code_point(text, i))) return true;
  }
  return false;
}

std::string place_only(std::optional<SourcePosition> place, std::string_view sentence) {
  if (!place) return std::string(sentence);
  return fmt::format("line {}, column {}: {}", place->line, place->column, sentence);
}

// Views a string literal, so the result stays valid for the whole run.
std::string_view linked_text_withheld() {
  return "its text is not shown, as the link may lead to any file of the repository";
}

std::string linked_file_problem(std::optional<SourcePosition> place, std::string_view what) {
  // The formatted temporary outlives the call, and `place_only` returns its own string, so no view
  // of it is left behind.
  return place_only(place, fmt::format("the file is reached through a symbolic link and is not a valid {} ({})", what,
                                       linked_text_withheld()));
}

std::string value_problem(const FileValue& value, std::string_view rest) {
  // `rest` follows directly and is inserted as given, so it brings its own leading space.
  if (!value.linked) return fmt::format("`{}`{}", one_line(value.text), rest);
  // `value.text` is not used on this path. The key path is escaped too, as it can contain keys
  // taken from the file.
  return fmt::format("{}: {}{} (the file is reached through a symbolic link: {})", one_line(value.file),
                     one_line(value.key_path), rest, linked_text_withheld());
}

std::string excerpt(std::string_view text, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t chars = 0; chars < max_chars && at < text.size(); ++chars) (void)next_code_point(text, at);
  // Tests the position rather than the count, so a text of exactly `max_chars` characters gets no
  // "…": with a limit of 3, "abc" stays whole and "abcd" becomes "abc…".
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "…";
}

}  // namespace platform::reader
