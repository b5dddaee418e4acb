// The command line's selectors: all their issues at once, or the configuration with them folded in.
#include "zarvek-config/cli_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_catalog.hpp"

namespace {

using namespace zarvek_config;
using config_tests::catalog;
using config_tests::config_of;

const char* kConfigured = R"(
select = ["ZVSTRUC"]
extend-select = ["log-print"]
ignore = ["no-utils"]
preview = true
)";

TEST(CliSelection, IssuesOfAllThreeOptionsAreReportedTogetherAndNothingIsApplied) {
  const auto applied = apply_cli_selection(config_of(kConfigured), catalog(),
                                           CliSelection{{"all", "ZV"}, {"tag:none"}, {"Bad!", "no-utils"}, false});
  ASSERT_FALSE(applied.has_value());
  const std::vector<ConfigIssue> expected = {
      {std::nullopt, "--select", "`ZV` alone selects nothing in particular: use `all` to select every rule"},
      {std::nullopt, "--extend-select", "no rule has the tag `none`"},
      {std::nullopt, "--ignore",
       "`Bad!` is not a selector: use `default`, `all`, a family (`ZVSTRUC`), a code or code prefix (`ZVSTRUC001`, "
       "`ZVSTRUC0`), a rule id (`no-utils`, or `acme/no-utils` in a catalog of the project) or `tag:<tag>`"},
  };
  EXPECT_EQ(applied.error().issues, expected);
}

struct FoldCase {
  CliSelection selection;
  std::vector<std::string> select;
  std::vector<std::string> extend_select;
  std::vector<std::string> ignore;
  bool preview;
};

TEST(CliSelection, FoldsTheOptionsIntoTheConfiguration) {
  const std::vector<FoldCase> cases = {
      // nothing given: the configuration as it was
      {{}, {"ZVSTRUC"}, {"log-print"}, {"no-utils"}, true},
      // --select replaces select and empties extend-select and ignore
      {{{"io-error"}, {}, {}, std::nullopt}, {"io-error"}, {}, {}, true},
      // ... and the other two options then stand alone
      {{{"io-error"}, {"ZVLOG"}, {"ZVLOG002"}, std::nullopt}, {"io-error"}, {"ZVLOG"}, {"ZVLOG002"}, true},
      // --extend-select and --ignore are appended, duplicates kept
      {{{}, {"naming", "log-print"}, {"no-utils"}, std::nullopt},
       {"ZVSTRUC"},
       {"log-print", "naming", "log-print"},
       {"no-utils", "no-utils"},
       true},
      // the preview choice replaces preview
      {{{}, {}, {}, false}, {"ZVSTRUC"}, {"log-print"}, {"no-utils"}, false},
  };
  for (const auto& c : cases) {
    const auto applied = apply_cli_selection(config_of(kConfigured), catalog(), c.selection);
    ASSERT_TRUE(applied.has_value()) << applied.error().display();
    EXPECT_EQ(applied->select, c.select);
    EXPECT_EQ(applied->extend_select, c.extend_select);
    EXPECT_EQ(applied->ignore, c.ignore);
    EXPECT_EQ(applied->preview, c.preview);
  }
  const auto on = apply_cli_selection(Config{}, catalog(), CliSelection{{}, {}, {}, true});
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->preview);
}

}  // namespace
