// The verdicts of `rules test`: what a judgment rule's fixtures/expected.json expects, what the
// judge's `audit --json` report says, the checks of the expected verdicts against the fixtures,
// and the comparison of each expected verdict with the judged one.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace zarvek_authoring {

enum class VerdictBand { Act, Flag, Clear };

// "act", "flag", "clear".
std::string_view name_of(VerdictBand band);

struct ExpectedVerdict {
  std::string file;  // from the fixtures folder: "valid/…" or "invalid/…"
  VerdictBand band = VerdictBand::Clear;
  std::optional<platform::json::JsonValue> min;  // null counts as absent; any other value is kept
  std::optional<platform::json::JsonValue> max;
};

struct Expected {
  std::vector<ExpectedVerdict> verdicts;
  // Read from a file reached through a symbolic link: its values are told by their place.
  bool linked = false;
};

// Reads the text of expected.json; unknown keys are refused. The error is the reader's message,
// or, for a file reached through a symbolic link (`linked`), the problem's place alone.
std::expected<Expected, std::string> read_expected_verdicts(std::string_view text, bool linked = false);

struct JudgedVerdict {
  double probability = 0;
  VerdictBand band = VerdictBand::Clear;
};

// The judged verdicts of one rule, by fixture path.
using JudgedVerdicts = std::map<std::string, JudgedVerdict, std::less<>>;

// Reads the judge's report and keeps, per file, its first verdict of `rule_id`; of a file named
// twice the last entry with such a verdict counts. Keys the reader does not know are ignored.
std::expected<JudgedVerdicts, std::string> read_judged_verdicts(std::string_view text, std::string_view rule_id);

// The problems of the expected verdicts, in the order found: repeated files, files that are no
// fixture, bands that do not fit the fixture, bad ranges, then fixtures without a verdict.
// `fixtures` are the copied fixture paths, sorted. A verdict's file is named by its text, or by
// its place in expected.json when that was reached through a symbolic link.
std::vector<std::string> expected_verdict_problems(const Expected& expected, const std::vector<std::string>& fixtures);

// One compared fixture: whether it is as expected and the text after "{rule} {file}: ".
struct VerdictComparison {
  bool as_expected = false;
  std::string text;
};
VerdictComparison compare_verdict(const ExpectedVerdict& expected, const JudgedVerdict& judged);

}  // namespace zarvek_authoring
