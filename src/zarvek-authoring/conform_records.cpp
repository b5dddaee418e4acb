// Findings of expected.json and of the lint report, the modes, and the failures as text.
#include "zarvek-authoring/conform_records.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_authoring {

namespace {

using platform::ChainedError;
using platform::json::JsonValue;

// Reads findings from JSON into plain records and turns failures of a fixture run into lines for
// people. A diagnostic is read member by member, its range through two positions and each position
// through three numbers, and the first member that does not fit ends the read with an error. On
// the way out, each kind of failure has its own branch that returns finished lines, and mismatches
// list their findings through the same one-line form. The run modes are a fixed table of names and
// command-line options.
std::expected<std::string, ChainedError> text_of(const JsonValue& value, std::string_view key) {
  const JsonValue* found = value.find(key);
  const auto* text = found ? found->get_if<std::string>() : nullptr;
  if (text == nullptr) return std::unexpected(ChainedError(fmt::format("a diagnostic has no `{}` text", key)));
  return *text;
}

std::expected<std::uint64_t, ChainedError> number_of(const JsonValue& value, std::string_view key) {
  const JsonValue* found = value.find(key);
  // Just the unsigned alternative is accepted, so a text such as "3" or a negative number gives
  // the same error as an absent key.
  const auto* number = found ? found->get_if<std::uint64_t>() : nullptr;
  if (number == nullptr) return std::unexpected(ChainedError(fmt::format("a position has no `{}` number", key)));
  return *number;
}

std::expected<ExpectedPosition, ChainedError> position_in(const JsonValue& range, std::string_view key,
                                                          std::string context) {
  // An absent position is read as a default-built value, so it fails in `read_expected_position`
  // like an incomplete one. If "start" is absent, the error names a missing number and is wrapped
  // in "range.start".
  static const JsonValue kNothing;
  const JsonValue* found = range.find(key);
  auto position = read_expected_position(found ? *found : kNothing);
  if (!position) return std::unexpected(std::move(position.error()).wrap(std::move(context)));
  return position;
}

void list_lines(std::vector<std::string>& out, std::string_view title, const std::vector<ExpectedDiagnostic>& findings,
                bool linked = false) {
  out.push_back(fmt::format("  {}:", title));
  // For a linked file just the number of findings is given, because their text would come from
  // wherever the link leads. This returns before any finding is formatted.
  if (linked) {
    out.push_back(fmt::format("    ({} {}; fixtures/expected.json is reached through a symbolic link: {})",
                              findings.size(), findings.size() == 1 ? "finding" : "findings",
                              platform::reader::linked_text_withheld()));
    return;
  }
  if (findings.empty()) out.emplace_back("    (nothing)");
  for (const ExpectedDiagnostic& finding : findings) out.push_back(fmt::format("    {}", finding.display()));
}

// A failed child's error lines as one failure shows them: without their "zarvek: ", their white
// space at the end and the lines left empty.
std::vector<std::string> shown_error_lines(const std::vector<std::string>& errors) {
  std::vector<std::string> out;
  // Each line is trimmed as a view and copied afterwards, so the input is left as it was. "zarvek:
  // bad option \r" becomes "bad option", and a line of white space is dropped.
  for (std::string_view line : errors) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.starts_with("zarvek: ")) line.remove_prefix(8);
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

}  // namespace

std::string ExpectedDiagnostic::display() const {
  using platform::reader::one_line;
  // Path, severity and message each go through `one_line`, as a finding takes up one line in the
  // lists. A full result looks like "src/a.ts:3:7 error: message".
  std::string out = one_line(path);
  // Shows the start alone; without a range the path is followed directly by the severity.
  if (range) out += fmt::format(":{}:{}", range->start.line, range->start.column);
  return out + fmt::format(" {}: {}", one_line(severity), one_line(message));
}

std::expected<ExpectedPosition, ChainedError> read_expected_position(const JsonValue& value) {
  ExpectedPosition position;
  // Pairs each key with the member it fills, so one loop body serves all three. The order decides
  // which error is reported: when several numbers are missing, `offset` is named first.
  for (auto [key, field] : {std::pair{"offset", &ExpectedPosition::offset}, std::pair{"line", &ExpectedPosition::line},
                            std::pair{"column", &ExpectedPosition::column}}) {
    auto number = number_of(value, key);
    if (!number) return std::unexpected(number.error());
    position.*field = *number;
  }
  return position;
}

std::expected<ExpectedDiagnostic, ChainedError> read_expected_diagnostic(const JsonValue& value) {
  ExpectedDiagnostic diagnostic;
  auto path = text_of(value, "path");
  if (!path) return std::unexpected(path.error());
  diagnostic.path = std::move(*path);
  auto severity = text_of(value, "severity");
  if (!severity) return std::unexpected(severity.error());
  diagnostic.severity = std::move(*severity);
  // An absent range and an explicit null both mean a finding without a position. Any other value
  // has to supply both ends in full.
  if (const JsonValue* range = value.find("range"); range && !range->get_if<std::nullptr_t>()) {
    auto start = position_in(*range, "start", "range.start");
    if (!start) return std::unexpected(start.error());
    auto end = position_in(*range, "end", "range.end");
    if (!end) return std::unexpected(end.error());
    diagnostic.range = ExpectedRange{*start, *end};
  }
  auto message = text_of(value, "message");
  if (!message) return std::unexpected(message.error());
  diagnostic.message = std::move(*message);
  return diagnostic;
}

ConformMode conform_mode(std::string_view name, std::optional<std::string_view> option) {
  // The options start empty and gain at most one entry, so the default mode runs with no extra
  // option.
  ConformMode mode{std::string(name), {}};
  if (option) mode.options.emplace_back(*option);
  return mode;
}

std::vector<ConformMode> conform_modes() {
  // Each mode after the first switches off one thing on its own, so a mismatch found in one mode
  // points at a single option.
  return {conform_mode("default", std::nullopt), conform_mode("no-prefilter", "--no-prefilter"),
          conform_mode("no-regions", "--no-regions"), conform_mode("no-subtree-skip", "--no-subtree-skip")};
}

std::string_view name_of(FixtureSide side) { return side == FixtureSide::Valid ? "valid" : "invalid"; }

std::vector<std::string> ConformFailure::display_lines() const {
  // A visit needs the same return type from every branch. The branches that return a braced list
  // spell the type out, because it cannot be deduced from braces.
  return std::visit(platform::Overloaded{
                        [](const NoFiles& f) -> std::vector<std::string> {
                          return {fmt::format("fixtures/{} has no files", name_of(f.side))};
                        },
                        [](const ExpectedMissing&) -> std::vector<std::string> {
                          return {"fixtures/expected.json is missing"};
                        },
                        [](const ExpectedEmpty&) -> std::vector<std::string> {
                          return {"fixtures/expected.json lists nothing: the invalid fixtures must raise something"};
                        },
                        [](const ValidRaised& f) -> std::vector<std::string> {
                          return {fmt::format("[{}] a valid fixture raised: {}", f.mode, f.finding.display())};
                        },
                        [](const InvalidMismatch& f) {
                          std::vector<std::string> out{
                              fmt::format("[{}] the invalid fixtures do not give what expected.json lists", f.mode)};
                          // The flag applies to the expected side, which is what came from
                          // expected.json; the actual findings are listed in full.
                          list_lines(out, "expected", f.expected, f.expected_linked);
                          list_lines(out, "actual", f.actual);
                          // The empty line sets this block of several lines apart from the failure
                          // printed after it.
                          out.emplace_back();
                          return out;
                        },
                        [](const ChildFailed& f) -> std::vector<std::string> {
                          // Decided before the error lines are looked at, so none of their text
                          // reaches the output in this case.
                          if (f.linked_input) {
                            return {
                                fmt::format("zarvek failed on {}: a file it was given is reached through a "
                                            "symbolic link, so what it says is not shown (the link may lead to "
                                            "any file of the repository)",
                                            f.fixtures)};
                          }
                          std::vector<std::string> out = shown_error_lines(f.errors);
                          // A child may fail without printing anything usable. The added empty
                          // line gives `front()` something to refer to, and the message still
                          // names the fixtures.
                          if (out.empty()) out.emplace_back();
                          out.front().insert(0, fmt::format("zarvek failed on {}: ", f.fixtures));
                          // Starts at the second line, as the first already carries the prefix.
                          // Errors "zarvek: a" and "zarvek: b" come out as "zarvek failed on X: a"
                          // and then "b" indented by four spaces.
                          for (auto line = out.begin() + 1; line != out.end(); ++line) line->insert(0, "    ");
                          return out;
                        },
                    },
                    reason);
}

}  // namespace zarvek_authoring
