// The messages of the typed readers (YAML, TOML and JSON records): descriptions of an
// offending value, expectation lists, and the message templates. Every format adapter builds
// its messages here, so the texts are written once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/source_position.hpp"

namespace platform::reader {

// The names of the integer types that messages give after "expected".
inline constexpr std::string_view kSignedIntegerName = "i64";
inline constexpr std::string_view kUnsignedIntegerName = "usize";

// --- descriptions of what was found -------------------------------------------------------
std::string describe_unit();                         // "unit value"
std::string describe_bool(bool value);               // "boolean `true`"
std::string describe_integer(std::int64_t value);    // "integer `3`"
std::string describe_unsigned(std::uint64_t value);  // "integer `3`"
std::string describe_float(double value);            // "floating point `1.5`", "floating point `400.0`"
std::string describe_string(std::string_view text);  // "string \"x\"" with the escapes of a quoted text
std::string describe_sequence();                     // "sequence"
std::string describe_map();                          // "map"
std::string describe_enum();                         // "enum"

// --- expectation lists --------------------------------------------------------------------
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> words);

// --- templates -----------------------------------------------------------------------------
std::string invalid_type(std::string_view found, std::string_view expected);   // "invalid type: {}, expected {}"
std::string invalid_value(std::string_view found, std::string_view expected);  // "invalid value: {}, expected {}"
std::string invalid_length(std::size_t length, std::string_view expected);     // "invalid length {}, expected {}"
std::string missing_field(std::string_view field);                             // "missing field `{}`"
std::string duplicate_field(std::string_view field);                           // "duplicate field `{}`"
// "unknown variant `{}`, expected {}"; "there are no variants" when the list is empty.
std::string unknown_variant(std::string_view word, std::span<const std::string_view> allowed);
// "unknown field `{}`, expected {}"; "there are no fields" when the list is empty.
std::string unknown_field(std::string_view word, std::span<const std::string_view> allowed);
// "data did not match any variant of untagged enum {}"
std::string untagged_enum(std::string_view type_name);

// --- value-set names written as one-entry tables (TOML) --------------------------------------
std::string wanted_string_or_table();  // "wanted string or table"
// "wanted exactly 1 element, found 0 elements" for 0, "wanted exactly 1 element, more than 1
// element" for two or more.
std::string wanted_one_element(std::size_t entries);
std::string expected_empty_table();                       // "expected empty table"
std::string expected_empty_array();                       // "expected empty array"
std::string expected_table_found(std::string_view kind);  // "expected table, found {}"

// --- text forms ------------------------------------------------------------------------------
// How much of an offending text a message quotes.
inline constexpr std::size_t kExcerptChars = 40;
// A float as the readers write it: shortest round-trip digits, never an exponent, ".0" after a
// finite whole number; "inf", "-inf", "NaN" otherwise.
std::string float_text(double value);
// A text in double quotes with the escapes of a quoted text (\" \\ \n \r \t \0 and \u{..}
// for the other characters a terminal would act on: the C0 controls, DEL, the C1 controls and
// the bidirectional controls).
std::string quoted(std::string_view text);
// The same escapes without the quotes: a text that a message shows between other marks (such
// as backquotes) and that must not reach a terminal with its control characters (a path
// through `shown_path`, platform/reader/shown_path.hpp).
std::string escaped(std::string_view text);
// A text shown as it is written (a value a message quotes, a key path, a finding's path, rule
// and message, a rule's summary): the controls escaped as above, line breaks included, so that
// it stays on its one line and can neither drive a terminal nor start a line of its own in a
// log that reads lines (a CI workflow command); its quotes and backslashes are its own and stay.
// Every text that a message takes from a file, an argument, a catalog or another program is
// shown this way or through `escaped`; and every line the program writes is written through
// `output_line_text` below as a whole (platform/io/output_lines.hpp), the last guard for a
// value that reached a line without either.
std::string one_line(std::string_view text);
// A line as the program writes it (platform/io/output_lines.hpp): its controls escaped as
// `one_line` escapes them, but its tabs kept, as a tab only lays out the line; and nothing in it
// that a CI runner reads as a command (platform/text/runner_commands.hpp), except, with
// `own_command`, a workflow command that the program writes itself, kept (its leading "::" and
// any "##[" of its values; a "##vso[" is escaped in it too).
std::string output_line_text(std::string_view text, bool own_command = false);
// A multi-line text as a page written to a file shows it (a rule's README on its page of the
// standards site): its controls escaped as above, except the line feeds, the carriage returns
// just before them and the tabs that lay out its lines; quotes and backslashes are its own and
// stay. Whoever reads the page in a terminal or an editor sees every other control as its escape.
std::string page_text(std::string_view text);
// Every escape above writes well-formed UTF-8: a byte that starts no well-formed sequence shows
// as U+FFFD.
// At most the first `max_chars` characters of a text quoted by a message, followed by "…" when
// there were more: a message about a huge value stays short. Cut on a character boundary.
std::string excerpt(std::string_view text, std::size_t max_chars = kExcerptChars);

// Whether the text holds a character that `one_line` escapes: a line break, a tab, or another
// control that a terminal or a line-based log acts on. A text of a file that is meant to be one
// line (a rule's summary) and holds one is refused where it is read.
bool holds_control(std::string_view text);

// --- files reached through a symbolic link --------------------------------------------------
// The message of a problem in a file that was reached through a symbolic link, and so may be
// any file of the work tree (one that a build step wrote, holding a token): "line {}, column
// {}: {sentence}" with the problem's place, or the sentence alone when the place is unknown.
// Nothing of the file's text is shown.
std::string place_only(std::optional<SourcePosition> place, std::string_view sentence);
// The same with the sentence "the file is reached through a symbolic link and is not a valid
// {what} (its text is not shown, as the link may lead to any file of the repository)".
std::string linked_file_problem(std::optional<SourcePosition> place, std::string_view what);

// Why a message leaves out what a file holds: "its text is not shown, as the link may lead to any
// file of the repository".
std::string_view linked_text_withheld();

// A value that a message takes from a file, and where it stands there.
struct FileValue {
  std::string_view text;
  bool linked = false;        // the file was reached through a symbolic link
  std::string_view file;      // the file as messages name it ("expected.json")
  std::string_view key_path;  // where the value stands in it ("verdicts[0].file")
};

// A problem of such a value, `rest` following it ("`valid/a.py` is not a fixture of the rule").
// This is where the link decides: the value is shown as written, on one line, unless its file
// was reached through a symbolic link; then its place stands for it, followed by why, as in
// "expected.json: verdicts[0].file is not a fixture of the rule (the file is reached through a
// symbolic link: its text is not shown, as the link may lead to any file of the repository)".
std::string value_problem(const FileValue& value, std::string_view rest);

}  // namespace platform::reader
