// The records of `rules conform`: a finding as expected.json and the lint JSON report give it,
// the four modes of the engine a rule must conform in, and the reasons why a rule does not.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/json/value.hpp"

namespace zarvek_authoring {

struct ExpectedPosition {
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const ExpectedPosition&, const ExpectedPosition&) = default;
};

struct ExpectedRange {
  ExpectedPosition start;
  ExpectedPosition end;
  friend bool operator==(const ExpectedRange&, const ExpectedRange&) = default;
};

struct ExpectedDiagnostic {
  std::string path;
  std::string severity;
  std::optional<ExpectedRange> range;
  std::string message;
  friend bool operator==(const ExpectedDiagnostic&, const ExpectedDiagnostic&) = default;

  // "{path}:{line}:{column} {severity}: {message}", without ":{line}:{column}" when it has no range;
  // its texts on one line each, their controls escaped.
  std::string display() const;
};

// Reads `path`, `severity`, `range` and `message` in this order; other keys are ignored.
// "a diagnostic has no `{}` text"; "a position has no `{}` number" under "range.start" or
// "range.end".
std::expected<ExpectedDiagnostic, platform::ChainedError> read_expected_diagnostic(
    const platform::json::JsonValue& value);

// `offset`, `line` and `column`, each an unsigned integer.
std::expected<ExpectedPosition, platform::ChainedError> read_expected_position(const platform::json::JsonValue& value);

struct ConformMode {
  std::string name;
  std::vector<std::string> options;  // the extra options of the child `lint`
};

// A mode of a name and at most one option.
ConformMode conform_mode(std::string_view name, std::optional<std::string_view> option);

// "default", "no-prefilter", "no-regions", "no-subtree-skip", in this order.
std::vector<ConformMode> conform_modes();

enum class FixtureSide { Valid, Invalid };

// "valid" or "invalid".
std::string_view name_of(FixtureSide side);

struct NoFiles {
  FixtureSide side;
};
struct ExpectedMissing {};
struct ExpectedEmpty {};
struct ValidRaised {
  std::string mode;
  ExpectedDiagnostic finding;
};
struct InvalidMismatch {
  std::string mode;
  std::vector<ExpectedDiagnostic> expected;
  std::vector<ExpectedDiagnostic> actual;
  bool expected_linked = false;  // expected.json was reached through a symbolic link
};
// The child `lint` failed on a fixture folder of the rule (its rule document does not load, its
// cli-args.txt names an option that does not exist, ...).
struct ChildFailed {
  std::string fixtures;             // the fixture folder, as shown
  std::vector<std::string> errors;  // the lines of the child's standard error, then its report's run issues
  // A file the child was given (its arguments, a fixture, a file of the catalog) was reached
  // through a symbolic link: what it says may quote it.
  bool linked_input = false;
};

// One reason why a rule does not conform.
struct ConformFailure {
  std::variant<NoFiles, ExpectedMissing, ExpectedEmpty, ValidRaised, InvalidMismatch, ChildFailed> reason;
  // The failure's lines; a mismatch lists both lists, one finding a line, and ends with an empty
  // line. A failed child: "zarvek failed on {}: {}" with the fixture folder and the child's error
  // lines without their "zarvek: " and blank lines, each after the first on a line of its own
  // indented by four spaces. What a file reached through a symbolic link holds is left out: the
  // expected findings are then counted, and the child's lines replaced by why they are not shown.
  std::vector<std::string> display_lines() const;
};

}  // namespace zarvek_authoring
