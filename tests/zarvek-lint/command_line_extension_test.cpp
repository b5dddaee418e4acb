// The `--ext` stage against a small Node extension: which files it is sent, in which batches,
// what its answers become, and how each kind of failure ends as one run issue.
#include "zarvek-lint/command_line_extension.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using zarvek_core::KeptFile;
using zarvek_core::RunIssueKind;

// `command` joins this path into one string without quotes, and the stage splits that string at
// white space, so the test data folder must not have white space in its path.
const std::string kExtension = std::string(ZARVEK_TEST_DATA) + "/fake_extension.mjs";

// Each test gets a fixture object of its own and with it a new temporary folder, so a log never
// holds requests of another test.
class CommandLineExtension : public testing::Test {
 protected:
  // Gives the words `node`, script, log file and mode. The same string is the name the stage uses
  // for the extension in its stderr lines and in `issue->extension`, so tests call this again with
  // the same mode to build the expected text.
  std::string command(const std::string& mode) const { return "node " + kExtension + " " + log_ + " " + mode; }
  // The requests the extension logged, one per line.
  std::vector<std::string> requests() const {
    // A log that does not exist leaves the stream in a failed state, so the loop reads nothing and
    // the result is empty. No request and no log therefore look the same.
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs the stage with the fake extension in `mode` and keeps what it wrote to stderr in
  // `stderr_`. Each call overwrites that text, so a test that runs twice must check it before the
  // second call.
  zarvek_lint::CommandLineExtensionRun run(const std::string& mode, const std::vector<KeptFile>& files,
                                           std::size_t batch = 256, bool timings = false) {
    testing::internal::CaptureStderr();
    auto result = zarvek_lint::run_command_line_extension(command(mode), files, batch, timings);
    stderr_ = testing::internal::GetCapturedStderr();
    return result;
  }

  // `tree_` must stay above `log_`: members are initialized in declaration order, and the
  // initializer of `log_` asks `tree_` for its root.
  test_support::TempTree tree_;
  std::string log_ = (tree_.root() / "requests.log").string();
  std::string stderr_;
};

// The text holds no `bad`, the word the fake extension reports in its `plain` mode, so these files
// serve tests that look at requests or failures rather than findings.
std::vector<KeptFile> python_files(int count) {
  std::vector<KeptFile> files;
  for (int i = 0; i < count; ++i) files.push_back({fmt::format("f{}.py", i), "ok = 1\n"});
  return files;
}

TEST_F(CommandLineExtension, SendsUtf8FilesOfTheAnnouncedLanguagesOnly) {
  // Each file tries one reason to be sent or not: `c.rs` and `f.js` have languages that are not
  // asked for, `g` has no suffix to tell its language, and `e.py` starts with the byte 0xff, which
  // is never valid in UTF-8.
  const std::vector<KeptFile> files = {
      {"a.py", "x = bad\n"}, {"b.ts", "bad"}, {"c.rs", "bad"}, {"d.py", "", true},
      {"e.py", "\xff bad"},  {"f.js", "bad"}, {"g", "bad"},    {"h.pyi", "no"},
  };
  const auto result = run("plain", files);
  EXPECT_EQ(result.issue, std::nullopt);
  EXPECT_THAT(requests(), ElementsAre("initialize", "lint/files a.py,b.ts,h.pyi", "shutdown"));
  // Three files are sent, but the text of `h.pyi` is `no`, so only `a.py` and `b.ts` give a
  // finding.
  ASSERT_EQ(result.findings.size(), 2u);
  EXPECT_EQ(result.findings[0], (zarvek_core::Diagnostic{"a.py", "ext-rule", zarvek_core::DiagnosticSeverity::Warning,
                                                         4, 7, 1, 5, 1, 8, false, "ext-rule in a.py"}));
  EXPECT_EQ(result.findings[1].path, "b.ts");
  EXPECT_EQ(stderr_, "");
}

TEST_F(CommandLineExtension, BatchesOfTheGivenSize) {
  struct Case {
    std::size_t batch;
    std::vector<std::string> expected;
  };
  // Five files in batches of 2 go out as 2, 2 and 1. A size of 0 acts like 1 instead of sending
  // empty batches, and a size above the number of files gives a single request.
  const std::vector<Case> cases = {
      {2, {"initialize", "lint/files f0.py,f1.py", "lint/files f2.py,f3.py", "lint/files f4.py", "shutdown"}},
      {0,
       {"initialize", "lint/files f0.py", "lint/files f1.py", "lint/files f2.py", "lint/files f3.py",
        "lint/files f4.py", "shutdown"}},
      {256, {"initialize", "lint/files f0.py,f1.py,f2.py,f3.py,f4.py", "shutdown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch);
    // All cases use the same log path. Removing the log first makes sure that `requests()` returns
    // the lines of this case alone.
    std::filesystem::remove(log_);
    const auto result = run("plain", python_files(5), c.batch);
    EXPECT_EQ(result.issue, std::nullopt);
    EXPECT_EQ(requests(), c.expected);
  }
}

TEST_F(CommandLineExtension, NoSelectedFileStillStartsAndStops) {
  // A Go file is not selected, so no `lint/files` request is sent, not even an empty one, while
  // the process is still started and shut down in order.
  const auto result = run("plain", {{"main.go", "bad"}}, 256, true);
  EXPECT_EQ(result.issue, std::nullopt);
  EXPECT_THAT(result.findings, IsEmpty());
  EXPECT_THAT(requests(), ElementsAre("initialize", "shutdown"));
  // The times differ from run to run, so the pattern fixes only their form, two decimals each.
  // `[^`]*` passes over the script and log paths, which depend on the machine.
  EXPECT_THAT(stderr_, MatchesRegex("\\[timing\\] extension `node [^`]* plain`: start [0-9]+\\.[0-9][0-9] ms, "
                                    "lint [0-9]+\\.[0-9][0-9] ms, shutdown [0-9]+\\.[0-9][0-9] ms, "
                                    "total [0-9]+\\.[0-9][0-9] ms\n"));
}

TEST_F(CommandLineExtension, FindingsOfOtherRulesAndFilesAreLeftOutWithALine) {
  std::vector<KeptFile> files = {{"a.py", "bad"}};
  auto result = run("others", files);
  EXPECT_EQ(result.issue, std::nullopt);
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].rule, "ext-rule");
  const std::string name = command("others");
  // The whole of stderr is compared, so this also proves that nothing is written about the finding
  // that was kept.
  EXPECT_EQ(stderr_, "zarvek: `" + name + "` answered with a finding of `a-rule`: left out\n" + "zarvek: `" + name +
                         "` answered with a finding of `b-rule`: left out\n");

  // This second run replaces `stderr_`, which is why the lines about foreign rules are checked
  // above it.
  result = run("unsent", files);
  EXPECT_EQ(result.issue, std::nullopt);
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].path, "a.py");
  EXPECT_EQ(stderr_, "zarvek: `" + command("unsent") +
                         "` answered with a finding on `ghost.py`, a file it was not sent: left out\n");
}

TEST_F(CommandLineExtension, UnknownSeverityNamesAreHints) {
  const auto result = run("hint", {{"a.py", "bad"}});
  ASSERT_EQ(result.findings.size(), 1u);
  // A severity name that is not known costs the finding its rank, not its place in the result: it
  // is kept as a hint.
  EXPECT_EQ(result.findings[0].severity, zarvek_core::DiagnosticSeverity::Hint);
}

TEST_F(CommandLineExtension, ARequestThatFailsLosesEveryFindingOfTheStage) {
  std::vector<KeptFile> files = {{"a.py", "bad"}, {"b.py", "bad"}, {"c.py", "bad"}};
  // With a batch of 1, `die:2` answers the request for `a.py` and fails on the one for `b.py`. The
  // finding already received for `a.py` is dropped as well, and `c.py` is never sent.
  const auto result = run("die:2", files, 1, true);
  EXPECT_THAT(result.findings, IsEmpty());
  ASSERT_TRUE(result.issue);
  EXPECT_EQ(result.issue->kind, RunIssueKind::Extension);
  EXPECT_EQ(result.issue->extension, command("die:2"));
  // The failure belongs to the stage as a whole, so the issue names the command and no file.
  EXPECT_EQ(result.issue->path, std::nullopt);
  EXPECT_THAT(result.issue->message, HasSubstr("`lint/files`"));
  // the process was discarded: no "shutdown" was sent, and the shutdown time is zero
  EXPECT_THAT(requests(), ElementsAre("initialize", "lint/files a.py", "lint/files b.py"));
  EXPECT_THAT(stderr_, HasSubstr("shutdown 0.00 ms"));
}

TEST_F(CommandLineExtension, ASilentExtensionRunsOutOfTime) {
  // The limit covers Node's start-up too (it answers `initialize`): ten seconds leave room for a
  // machine loaded with parallel builds and tests, so only the silent `lint/files` can run out of
  // time.
  ASSERT_EQ(::setenv("ZARVEK_EXTENSION_TIMEOUT", "10", 1), 0);
  // The variable is removed straight after the run, before any `ASSERT` below: a failed `ASSERT`
  // leaves the test at once and would pass the ten-second limit on to later tests in this process.
  const auto result = run("silent", {{"a.py", "bad"}});
  ::unsetenv("ZARVEK_EXTENSION_TIMEOUT");
  EXPECT_THAT(result.findings, IsEmpty());
  ASSERT_TRUE(result.issue);
  EXPECT_EQ(result.issue->message, "extension did not answer `lint/files` within 10s and was killed");
}

TEST_F(CommandLineExtension, StartFailuresAreOneIssue) {
  struct Case {
    std::string command;
    std::string message_start;
  };
  // An empty string and one of white space alone both give no words, so they share a message. The
  // third case has a program name that cannot be found, and the message names that program without
  // its arguments.
  const std::vector<Case> cases = {
      {"", "empty extension command"},
      {" \t ", "empty extension command"},
      {"zarvek-test-no-such-program --flag", "cannot start extension `zarvek-test-no-such-program`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    testing::internal::CaptureStderr();
    const auto result = zarvek_lint::run_command_line_extension(c.command, python_files(1), 256, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(result.findings, IsEmpty());
    ASSERT_TRUE(result.issue);
    // The issue repeats the command exactly as given, with the white space of the second case
    // untouched.
    EXPECT_EQ(result.issue->extension, c.command);
    EXPECT_TRUE(result.issue->message.starts_with(c.message_start)) << result.issue->message;
    // The timing line is written even when nothing could be started. The start time is left
    // unchecked, since a failed attempt may take time too, but no later phase ran.
    EXPECT_THAT(err, HasSubstr("lint 0.00 ms, shutdown 0.00 ms"));
  }
}

TEST_F(CommandLineExtension, WordsAreSplitAtAnyRunOfWhiteSpace) {
  // The gaps mix spaces, a tab and U+2003, which takes three bytes in UTF-8, so a split that knows
  // only ASCII blanks would glue the script and log paths together. An empty word from a longer
  // gap would shift the arguments, and the log would not be found where it is expected.
  const std::string spaced = "node \t " + kExtension + "\u2003  " + log_ + "   plain";
  const std::vector<KeptFile> files = {{"a.py", "bad"}};
  const auto result = zarvek_lint::run_command_line_extension(spaced, files, 256, false);
  EXPECT_EQ(result.issue, std::nullopt);
  EXPECT_EQ(result.findings.size(), 1u);
  EXPECT_THAT(requests(), ElementsAre("initialize", "lint/files a.py", "shutdown"));
}

}  // namespace
