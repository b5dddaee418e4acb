// GitHub workflow escaping checked against the GitHub Actions toolkit itself (the pinned npm
// package @actions/core run by node) on hostile paths and messages.
#include "zarvek-core/report/workflow_escape.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/writer.hpp"
#include "support/run_program.hpp"

namespace {

using zarvek_core::escape_workflow_value;

// Escapes pairs of file name and message with `escape_workflow_value`, builds `::error` lines from
// them and compares these byte for byte with what the toolkit prints for the same pairs. The pairs
// go to a node script as JSON on standard input, one array each, so line breaks and percent signs
// arrive unaltered. Both sides must keep the order of the cases, since the output is compared as
// one string.
TEST(WorkflowEscape, AgreesWithTheActionsToolkit) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"src/a.py", "plain message"},
      {"dir,with:colons/a.py", "line one\nline two"},
      {"100%/x.py", "50% done, 100%25 left"},
      {"a\nb.py", "carriage\rreturn\r\n"},
      {"::error::x", "::error file=evil::injected"},
      {"%0A%25", "%0D%0A literal escapes"},
      {"é/ü,:.ts", "ünïcödé: ✓, ok"},
      {"tab\there", "tab\there, and : colon"},
      {"end%", "%"},
      {",,,::", ":,:,"},
  };
  std::string input;
  std::string expected;
  platform::StringWriter writer(input);
  for (const auto& [file, message] : cases) {
    platform::json::JsonWriter json(writer);
    json.begin_array();
    json.string(file);
    json.string(message);
    json.end_array();
    EXPECT_TRUE(json.finish());
    // True marks a property value, where commas and colons are delimiters and so are escaped too;
    // in the message they stay as they are.
    expected +=
        "::error file=" + escape_workflow_value(file, true) + "::" + escape_workflow_value(message, false) + "\n";
  }
  const std::filesystem::path toolkit = std::filesystem::path(ZARVEK_PINNED_DIR) / "actions-core";
  ASSERT_TRUE(std::filesystem::exists(toolkit / "lib/command.js")) << toolkit << " is missing: run scripts/bootstrap";
  const test_support::ProgramRun run =
      test_support::run_program({"node", std::string(ZARVEK_TEST_DATA) + "/workflow_commands.mjs", toolkit.string()},
                                input);
  ASSERT_EQ(run.exit_code, 0) << "node is needed (scripts/bootstrap installs it)";
  EXPECT_EQ(run.output, expected);
}

}  // namespace
