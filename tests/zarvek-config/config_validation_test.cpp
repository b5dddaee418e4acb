// Validation: every issue of a configuration, in the order of the checks, with its key path.
#include "zarvek-config/config_validation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_catalog.hpp"

namespace {

using namespace zarvek_config;
using config_tests::catalog;
using config_tests::config_of;

struct Issue {
  std::string location;
  std::string message;
};

std::vector<Issue> issues_of(const std::string& toml) {
  std::vector<Issue> found;
  // Validation sees a configuration and a catalog but no path, so its issues must leave the file
  // unset; that is checked here for every test that uses this helper.
  for (const ConfigIssue& issue : validate_config(config_of(toml), catalog())) {
    EXPECT_FALSE(issue.file.has_value());
    found.push_back({issue.location, issue.message});
  }
  return found;
}

void expect_issues(const std::string& toml, const std::vector<Issue>& expected) {
  const std::vector<Issue> found = issues_of(toml);
  // Equal sizes are required before the loop, which indexes both lists with one counter. The
  // assertion only leaves this helper, so a test with several calls goes on to its next one. Each
  // failure prints the TOML text, since the reported line is the same for all callers.
  ASSERT_EQ(found.size(), expected.size()) << toml;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].location, expected[i].location) << toml << " #" << i;
    EXPECT_EQ(found[i].message, expected[i].message) << toml << " #" << i;
  }
}

const std::string kDangling = "dangling `\\` at the end of the glob: it escapes nothing";
// Follows the quoted directory and a space, so an empty entry is reported as two backticks and
// then this text.
const std::string kNotPlain =
    "is not a plain directory: write it from the project root, like `backend/app` or `frontend/src`, with no leading "
    "or trailing `/`, `.` or `..`";

// Shows forms that look doubtful but are accepted: `gen[1` with its unclosed bracket is a valid
// glob, an ecosystem may have no directories, and `replace` may name the old rule by its code.
TEST(ValidateConfig, TheDefaultsAndASoundConfigurationHaveNoIssue) {
  EXPECT_TRUE(validate_config(Config{}, catalog()).empty());
  expect_issues(R"(
select = ["ZVSTRUC", "tag:logging"]
extend-select = ["acme/naming"]
ignore = ["ZVSTRUC00"]
extend-exclude = ["gen[1", "build/"]
code-dirs = { python = ["backend/app"], js = [] }
replace = { ZVLOG001 = "log-print-v2" }
[rules.file-size]
max = 900
ignores = []
extend-ignores = ["*.bin"]
[rules.log-print]
flag = true
mode = "strict"
[[overrides]]
files = ["tests/**"]
ignore = ["ZVSTRUC"]
severity = { utils-module = "off" }
)",
                {});
}

// The order is that of the checks, not of the text. Inside a map the keys are sorted: `python`
// comes before `ruby` and `max` before `warn`, though both pairs are written the other way round.
// Inside a list the order of the file stays, and the index counts sound entries too, so the bad
// glob after `ok` is `extend-include[1]`.
TEST(ValidateConfig, CollectsEveryIssueInTheOrderOfTheChecks) {
  // One mistake does not hide the next. The directories under the unknown `ruby` are still
  // checked, `replace` looks up both its key and its value and so gives two issues at one
  // location, and a rule configured twice still has its globs and options examined.
  expect_issues(
      R"(
select = ["ZV", "tag:Size"]
extend-select = ["nothing-here"]
ignore = ["old-rule"]
extend-exclude = ["a\\"]
extend-include = ["ok", "[z-a]"]
external = ["b\\"]
code-dirs = { ruby = ["app/", "./src", "backend/app"], python = ["", "a//b", "a/..", "x/"] }
replace = { ancient = "nope" }
[rules.ZVSTRUC001]
warn = 3.0
max = 0
[rules.file-size]
ignores = ["c\\"]
extend-ignores = ["d\\"]
severty = "off"
[rules.gone]
ignores = ["e\\"]
whatever = 1
[rules.io-error]
level = 1
[rules.log-print]
flag = "yes"
mode = 3
[[overrides]]
files = []
ignore = ["Bad!"]
severity = { unknown = "off", ZVSTRUC004 = "info", no-utils = "warning" }
[[overrides]]
files = ["f\\", "ok"]
)",
      {
          {"select[0]", "`ZV` alone selects nothing in particular: use `all` to select every rule"},
          {"select[1]", "`tag:Size`: a tag is a kebab-case word, as in `tag:size`"},
          {"extend-select[0]", "unknown rule `nothing-here`"},
          {"ignore[0]", "rule `old-rule` was removed and cannot be mentioned"},
          {"extend-exclude[0]", "invalid glob `a\\`: " + kDangling},
          {"extend-include[1]", "invalid glob `[z-a]`: invalid character range `z-a`: `z` comes after `a`"},
          {"external[0]", "invalid glob `b\\`: " + kDangling},
          {"code-dirs.python[0]", "`` " + kNotPlain},
          {"code-dirs.python[1]", "`a//b` " + kNotPlain},
          {"code-dirs.python[2]", "`a/..` " + kNotPlain},
          {"code-dirs.python[3]", "`x/` " + kNotPlain},
          {"code-dirs.ruby", "`ruby` is not an ecosystem the linter knows; they are python, js, rust, go, jvm"},
          {"code-dirs.ruby[0]", "`app/` " + kNotPlain},
          {"code-dirs.ruby[1]", "`./src` " + kNotPlain},
          {"replace.ancient", "rule `ancient` was removed and cannot be mentioned"},
          {"replace.ancient", "unknown rule `nope`"},
          {"rules.ZVSTRUC001.max", "option `max` must be at least 1"},
          {"rules.ZVSTRUC001.warn", "option `warn` must be an integer"},
          {"rules.file-size", "the same rule is configured twice, as `ZVSTRUC001` and as `file-size`"},
          {"rules.file-size.ignores[0]", "invalid glob `c\\`: " + kDangling},
          {"rules.file-size.extend-ignores[0]", "invalid glob `d\\`: " + kDangling},
          {"rules.file-size.severty", "rule `file-size` has no option `severty` (its options: max, warn)"},
          {"rules.gone", "unknown rule `gone`"},
          {"rules.io-error.level", "rule `io-error` has no options, so `level` is not valid"},
          {"rules.log-print.flag", "option `flag` must be a boolean"},
          {"rules.log-print.mode", "option `mode` must be a string"},
          {"overrides[0].files", "must list at least one glob"},
          {"overrides[0].ignore[0]",
           "`Bad!` is not a selector: use `default`, `all`, a family (`ZVSTRUC`), a code or code prefix "
           "(`ZVSTRUC001`, `ZVSTRUC0`), a rule id (`no-utils`, or `acme/no-utils` in a catalog of the "
           "project) or `tag:<tag>`"},
          {"overrides[0].severity.ZVSTRUC004", "rule `ZVSTRUC004` was removed and cannot be mentioned"},
          {"overrides[0].severity.unknown", "unknown rule `unknown`"},
          {"overrides[1].files[0]", "invalid glob `f\\`: " + kDangling},
      });
}

// Entries are visited in key order and each is compared with the last name seen for its rule. The
// first name has nothing to clash with, so three names give two issues, and the second refers to
// `no-utils`, not back to `ZVSTRUC002`.
TEST(ValidateConfig, ThreeNamesOfOneRuleGiveTwoIssuesEachNamingThePreviousName) {
  expect_issues(R"(
[rules.ZVSTRUC002]
[rules.no-utils]
[rules.utils-module]
)",
                {
                    {"rules.no-utils", "the same rule is configured twice, as `ZVSTRUC002` and as `no-utils`"},
                    {"rules.utils-module", "the same rule is configured twice, as `no-utils` and as `utils-module`"},
                });
}

// Once the name fails, the contents are skipped. Without a rule there is no list of options to
// hold `nonsense` against, and the dangling glob goes unreported until the name is corrected.
TEST(ValidateConfig, ARuleEntryThatNamesNoRuleGivesOneIssueWhateverItHolds) {
  expect_issues(R"(
[rules.old-rule]
ignores = ["x\\"]
nonsense = 1
)",
                {{"rules.old-rule", "rule `old-rule` was removed and cannot be mentioned"}});
}

// Read as an unsigned 64-bit number, -5 would be 18446744073709551611 and pass a minimum of 1, so
// the comparison has to keep the sign.
TEST(ValidateConfig, IntegerOptionsCompareSignedWithTheirMinimum) {
  expect_issues("[rules.file-size]\nmax = -5\nwarn = 1\n",
                {{"rules.file-size.max", "option `max` must be at least 1"}});
  // A value of the wrong kind gives the type issue alone; the minimum is not tested on it.
  expect_issues("[rules.file-size]\nmax = [1]\nwarn = { a = 1 }\n",
                {{"rules.file-size.max", "option `max` must be an integer"},
                 {"rules.file-size.warn", "option `warn` must be an integer"}});
}

}  // namespace
