// Extension processes against a fake extension: exchanges, start failures, time limits, bad replies, shutdown.
#include "zarvek-ext/extension_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/live_children.hpp"
#include "zarvek-ext/fake_extension.hpp"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using zarvek_ext::ExtensionFile;
using zarvek_ext::ExtensionTimeouts;
using zarvek_ext::LimitSeconds;
using Clock = std::chrono::steady_clock;

// Answers every request and logs the raw request lines to the file named by its argument;
// each finding carries the text it was sent as its message.
constexpr const char* kWellBehaved = R"PY(
log = open(sys.argv[1], "wb")
for raw, req in requests():
    log.write(raw)
    log.flush()
    if req["method"] == "initialize":
        reply(req, {"rules": [{"id": "r1", "languages": ["python"]},
                              {"id": "r2", "languages": ["python", "js"], "docs": {"own": [1]}}]})
    elif req["method"] == "lint/files":
        reply(req, {"diagnostics": [{"path": f["path"], "rule": "r1", "severity": "warning", "start": 0,
                                     "end": len(f["text"].encode()), "message": f["text"]}
                                    for f in req["params"]["files"]]})
    else:
        reply(req, None)
        sys.exit(0)
)PY";

// Answers "initialize", then answers "lint/files" with the bytes given in hexadecimal, and
// exits after them when told to.
constexpr const char* kScriptedLint = R"PY(
answer = bytes.fromhex(sys.argv[1])
for raw, req in requests():
    if req["method"] == "initialize":
        reply(req, rules("r"))
    elif req["method"] == "lint/files":
        send(answer)
        if sys.argv[2] == "exit":
            sys.exit(0)
)PY";

// Encodes raw reply bytes so that line breaks and invalid UTF-8 can travel as a command argument
// to `bytes.fromhex`; the bytes FF 0A become `ff0a`.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, since a byte such as 0xFF held in a signed `char` would make a negative index into
  // the digits.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A file that cannot be opened reads as an empty string; `KillsLeftover` depends on that.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first limit is for `initialize`, the second for `lint/files`. Twenty seconds leave room for
// a slow interpreter start, while tests that expect a quick failure check for less than ten.
constexpr ExtensionTimeouts kPatient{LimitSeconds(20), LimitSeconds(20)};

// Gives each test a folder for its fake extensions and checks afterwards for leftover child
// processes. Locals of a test body are destroyed before `TearDown` runs, so a process dropped at
// the end of a test must already be killed and reaped by then.
class ExtensionProcessTest : public testing::Test {
 protected:
  // A value inherited from the environment would change the default limits that the tests start
  // from.
  void SetUp() override { ::unsetenv("ZARVEK_EXTENSION_TIMEOUT"); }
  void TearDown() override {
    ::unsetenv("ZARVEK_EXTENSION_TIMEOUT");
    // every extension a test started has been killed or has ended, and was reaped
    EXPECT_THAT(test_support::live_children(), IsEmpty());
  }

  // Outlives the processes a test starts, as the fixture is destroyed after the test body.
  test_support::ScratchFolder scratch_;
};

// Runs a whole life cycle, from the start through two lint requests to the shutdown, and compares
// the logged request bytes at the end.
TEST_F(ExtensionProcessTest, NormalExchangeSendsByteExactRequests) {
  const auto log = scratch_.path() / "requests.log";
  auto started =
      zarvek_ext::start_extension(scratch_.script("well_behaved", kWellBehaved, {log.string()}), std::nullopt);
  ASSERT_TRUE(started.has_value()) << started.error().display();
  // The languages of the rules are joined in announcement order and duplicates stay: `python` from
  // `r1`, then `python` and `js` from `r2`.
  EXPECT_THAT(started->announced_languages, ElementsAre("python", "python", "js"));
  EXPECT_EQ(started->process.announced_rules().size(), 2u);
  EXPECT_EQ(started->process.timeouts(), ExtensionTimeouts{});
  // `initialize` took id 1, so the first lint request gets 2.
  EXPECT_EQ(started->process.last_id(), 1u);

  // Holds what JSON must escape (quote, backslash, tab, line ends, control byte 01) next to a
  // two-byte letter that is sent as it is, and has no final line break.
  const std::string tricky = "print(\"hi\") # \\ \t\r\n\x01 caf\xC3\xA9\nlast";
  const std::vector<ExtensionFile> files{{"src/a.py", tricky}, {"b.py", ""}};
  auto found = zarvek_ext::extension_lint_files(started->process, files);
  ASSERT_TRUE(found.has_value()) << found.error().display();
  ASSERT_EQ(found->size(), 2u);
  // Offsets count bytes: the extension measures the encoded text, so the end equals
  // `tricky.size()`, in which the accented letter counts as two.
  EXPECT_EQ((*found)[0], (zarvek_ext::WireDiagnostic{"src/a.py", "r1", "warning", 0, tricky.size(), tricky}));
  EXPECT_EQ((*found)[1].path, "b.py");

  // An empty list of files is still sent as a request and uses up id 3.
  auto none = zarvek_ext::extension_lint_files(started->process, {});
  ASSERT_TRUE(none.has_value()) << none.error().display();
  EXPECT_THAT(*none, IsEmpty());

  const auto before_stop = Clock::now();
  auto stopped = zarvek_ext::stop_extension(std::move(*started));
  EXPECT_TRUE(stopped.has_value()) << stopped.error().display();
  EXPECT_LT(Clock::now() - before_stop, 3s);  // seen at one of the first polls, not after the grace

  // Read only after the shutdown, when the log is complete. Ids run from 1 to 4, object keys are
  // in alphabetical order, and each request is one line.
  EXPECT_EQ(file_text(log),
            R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"client":"zarvek","protocolVersion":1}})"
            "\n"
            R"({"id":2,"jsonrpc":"2.0","method":"lint/files","params":{"files":[)"
            R"({"path":"src/a.py","text":"print(\"hi\") # \\ \t\r\n\u0001 caf)"
            "\xC3\xA9"
            R"(\nlast"},{"path":"b.py","text":""}]}})"
            "\n"
            R"({"id":3,"jsonrpc":"2.0","method":"lint/files","params":{"files":[]}})"
            "\n"
            R"({"id":4,"jsonrpc":"2.0","method":"shutdown","params":null})"
            "\n");
}

// Each failure comes back as an error value with its own text: no command, a program that cannot
// be run, one that ends before answering, and an answer without a required field.
TEST_F(ExtensionProcessTest, StartFailures) {
  auto empty = zarvek_ext::start_extension({}, std::nullopt);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display(), "empty extension command");

  auto missing = zarvek_ext::start_extension({"/nonexistent/zarvek-extension", "--flag"}, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().messages(),
              ElementsAre("cannot start extension `/nonexistent/zarvek-extension`", "No such file or directory"));

  auto exits = zarvek_ext::start_extension(scratch_.script("exits", "sys.exit(0)\n"), std::nullopt);
  ASSERT_FALSE(exits.has_value());
  EXPECT_EQ(exits.error().display(), "extension closed its stdout during `initialize`");

  auto no_languages = zarvek_ext::start_extension(
      scratch_.script("no_languages", "for raw, req in requests():\n    reply(req, {'rules': [{'id': 'r'}]})\n"),
      std::nullopt);
  ASSERT_FALSE(no_languages.has_value());
  EXPECT_EQ(no_languages.error().display(), "missing field `languages`");
}

// The extension announces its working folder as a rule id, which carries it back to the test.
TEST_F(ExtensionProcessTest, RunsInTheGivenWorkingFolder) {
  auto process = zarvek_ext::spawn_extension(
      scratch_.script("cwd", "for raw, req in requests():\n    reply(req, rules(os.getcwd()))\n"), scratch_.path(),
      kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  ASSERT_EQ(process->announced_rules().size(), 1u);
  // `getcwd` gives a path without symbolic links, so the expected folder is resolved too.
  EXPECT_EQ(process->announced_rules()[0].id, std::filesystem::canonical(scratch_.path()).string());
}

// The script reads requests and never answers, so the limit from the environment, one second, ends
// the start.
TEST_F(ExtensionProcessTest, SilentExtensionIsKilledAfterTheStartLimit) {
  ::setenv("ZARVEK_EXTENSION_TIMEOUT", "1", 1);
  const auto start = Clock::now();
  auto started =
      zarvek_ext::start_extension(scratch_.script("silent", "for raw, req in requests():\n    pass\n"), std::nullopt);
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "extension did not answer `initialize` within 1s and was killed");
  // The lower bound shows that the extension was given its full second.
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 10s);
}

// A stop requested by the owner (the program ends) cuts every exchange short, under way or to
// come, whatever its limit, and the extension is killed and reaped.
TEST_F(ExtensionProcessTest, AStopEndsEveryExchange) {
  // Answers `initialize` and `shutdown` but ignores `lint/files`, so a lint request hangs until
  // something cuts it short.
  const std::string answers_but_lint =
      "for raw, req in requests():\n    if req['method'] != 'lint/files':\n        reply(req, rules('r') if "
      "req['method'] == 'initialize' else None)\n    if req['method'] == 'shutdown':\n        sys.exit(0)\n";
  // Ten minutes, so that an end within seconds can come from the stop alone.
  const ExtensionTimeouts long_limits{LimitSeconds(600), LimitSeconds(600)};
  {
    // A stop while `initialize` waits: spawning itself fails and hands back no process.
    std::stop_source stop;
    std::thread stopper([&] {
      std::this_thread::sleep_for(300ms);
      stop.request_stop();
    });
    const auto start = Clock::now();
    auto silent = zarvek_ext::spawn_extension(scratch_.script("silent", "for raw, req in requests():\n    pass\n"),
                                              std::nullopt, long_limits, zarvek_ext::kMaxReplyLine, stop.get_token());
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a
    // joinable `std::thread` ends the program.
    stopper.join();
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error().display(), "extension was stopped during `initialize` and killed");
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_THAT(test_support::live_children(), IsEmpty());
  }
  {
    // A stop while `lint/files` waits; the process object survives, so its exit status can be
    // looked at.
    std::stop_source stop;
    auto process = zarvek_ext::spawn_extension(scratch_.script("mute_lint", answers_but_lint), std::nullopt,
                                               long_limits, zarvek_ext::kMaxReplyLine, stop.get_token());
    ASSERT_TRUE(process.has_value()) << process.error().display();
    std::thread stopper([&] {
      std::this_thread::sleep_for(300ms);
      stop.request_stop();
    });
    const auto start = Clock::now();
    auto linted = zarvek_ext::extension_lint_files(*process, {});
    stopper.join();
    ASSERT_FALSE(linted.has_value());
    EXPECT_EQ(linted.error().display(), "extension was stopped during `lint/files` and killed");
    EXPECT_LT(Clock::now() - start, 10s);
    const auto status = process->child().exit_status();
    ASSERT_TRUE(status.has_value());
    // A wait status for SIGKILL shows that the extension was killed rather than ending by itself.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
  }
  {
    // A stop requested before the exchange begins ends it with the same error.
    std::stop_source stop;
    auto process = zarvek_ext::spawn_extension(scratch_.script("answers", answers_but_lint), std::nullopt, long_limits,
                                               zarvek_ext::kMaxReplyLine, stop.get_token());
    ASSERT_TRUE(process.has_value()) << process.error().display();
    stop.request_stop();
    auto linted = zarvek_ext::extension_lint_files(*process, {});
    ASSERT_FALSE(linted.has_value());
    EXPECT_EQ(linted.error().display(), "extension was stopped during `lint/files` and killed");
  }
  {
    // it answers "shutdown" and lingers: the stop comes during the answer or the wait for its end
    std::stop_source stop;
    auto process = zarvek_ext::spawn_extension(
        scratch_.script("lingers",
                        "for raw, req in requests():\n    reply(req, rules('r') if req['method'] == "
                        "'initialize' else None)\n    if req['method'] == 'shutdown':\n        time.sleep(60)\n"),
        std::nullopt, long_limits, zarvek_ext::kMaxReplyLine, stop.get_token());
    ASSERT_TRUE(process.has_value()) << process.error().display();
    std::thread stopper([&] {
      std::this_thread::sleep_for(300ms);
      stop.request_stop();
    });
    const auto start = Clock::now();
    auto stopped = zarvek_ext::shutdown_extension(std::move(*process));
    stopper.join();
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().display(), "extension was stopped during `shutdown` and killed");
    // Under the grace period, so the stop ended the wait, not the shutdown limit.
    EXPECT_LT(Clock::now() - start, zarvek_ext::kShutdownGrace);
  }
}

TEST_F(ExtensionProcessTest, LintTimeOutKillsAndReapsAndLaterRequestsFindTheOutputClosed) {
  const std::string body =
      "for raw, req in requests():\n    if req['method'] == 'initialize':\n        reply(req, "
      "rules('r'))\n";
  // A zero limit is accepted and not taken as no limit; its text reads `0ns` rather than `0s`.
  for (const auto& [limit, text] : {std::pair{1u, "1s"}, std::pair{0u, "0ns"}}) {
    // Only the lint limit varies; a zero start limit would leave no time to answer `initialize`.
    auto process = zarvek_ext::spawn_extension(scratch_.script("mute_lint", body), std::nullopt,
                                               ExtensionTimeouts{LimitSeconds(20), LimitSeconds(limit)});
    ASSERT_TRUE(process.has_value()) << process.error().display();
    auto first = zarvek_ext::extension_lint_files(*process, {});
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().display(),
              std::string("extension did not answer `lint/files` within ") + text + " and was killed");
    const auto status = process->child().exit_status();
    ASSERT_TRUE(status.has_value());  // killed and reaped at the time-out
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_THAT(test_support::live_children(), IsEmpty());
    // With no time at all to wait, a later request may still find the reader not yet
    // ended; with a second it has seen the end of the output.
    if (limit == 0) continue;

    auto second = zarvek_ext::extension_lint_files(*process, {});
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().display(), "extension closed its stdout during `lint/files`");
    // Ids 1 to 3 went to `initialize` and the two lint requests; a failed exchange still uses up
    // its id.
    EXPECT_EQ(process->last_id(), 3u);
    // Shutdown on a process already killed also reports the closed output, not success.
    auto stopped = zarvek_ext::shutdown_extension(std::move(*process));
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().display(), "extension closed its stdout during `shutdown`");
  }
}

// Here nothing else holds the output open, so the reader meets its end and the error names the
// closed stdout, even though the extension exited with status 1.
TEST_F(ExtensionProcessTest, ExtensionThatExitsDuringARequest) {
  auto process = zarvek_ext::spawn_extension(
      scratch_.script("quits",
                      "for raw, req in requests():\n    if req['method'] != 'initialize':\n        "
                      "sys.exit(1)\n    reply(req, rules('r'))\n"),
      std::nullopt, kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  auto linted = zarvek_ext::extension_lint_files(*process, std::vector<ExtensionFile>{{"a.py", "x = 1\n"}});
  ASSERT_FALSE(linted.has_value());
  EXPECT_EQ(linted.error().display(), "extension closed its stdout during `lint/files`");
}

struct ReplyCase {
  std::string name;
  std::string reply;  // raw bytes written for "lint/files"
  // Ending the process is what completes a last line that has no line break; otherwise the reader
  // would go on waiting for one.
  bool exit_after;
  std::string outcome;  // the error text, or "ok" for one finding
};

// Feeds exact reply bytes through `kScriptedLint`, with a new process for each case because a
// failed exchange discards its process.
TEST_F(ExtensionProcessTest, LintRepliesAreJudged) {
  // Some cases splice a field in by dropping the opening brace with `substr(1)`: `{"rule":"x",`
  // plus the rest gives `rule` twice.
  const std::string finding = R"({"path":"a.py","rule":"r","severity":"error","start":1,"end":2,"message":"m"})";
  const std::string good = R"({"jsonrpc":"2.0","id":2,"result":{"diagnostics":[)" + finding + "]}}";
  // Replies are judged by line. A carriage return before the line break is accepted, an `error`
  // member counts even when null, and invalid UTF-8 is treated like a closed output. In the split
  // case only the first line, ten characters long, is parsed, so the error is at column 11.
  const ReplyCase cases[] = {
      {"plain", good + "\n", false, "ok"},
      {"crlf", good + "\r\n", false, "ok"},
      {"no final newline, then exit", good, true, "ok"},
      {"invalid UTF-8",
       R"({"result":{"diagnostics":[]},"note":")"
       "\xFF\"}\n",
       false, "extension closed its stdout during `lint/files`"},
      {"error member",
       R"({"id":2,"error":{"message":"boom","code":-32000}})"
       "\n",
       false, R"(extension error on `lint/files`: {"code":-32000,"message":"boom"})"},
      {"error null",
       R"({"error":null,"result":{"diagnostics":[]}})"
       "\n",
       false, "extension error on `lint/files`: null"},
      {"duplicate field", R"({"result":{"diagnostics":[{"rule":"x",)" + finding.substr(1) + "]}}\n", false,
       "duplicate field `rule`"},
      {"negative offset", R"({"result":{"diagnostics":[{"start":-1,)" + finding.substr(1) + "]}}\n", false,
       "invalid value: integer `-1`, expected usize"},
      {"null result",
       R"({"result":null})"
       "\n",
       false, "invalid type: unit value, expected struct LintResult"},
      {"split over two lines", "{\"result\":\n{\"diagnostics\":[]}}\n", false,
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
       "column 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto process = zarvek_ext::spawn_extension(scratch_.script("scripted", kScriptedLint,
                                                               {hex(c.reply), c.exit_after ? "exit" : "stay"}),
                                               std::nullopt, kPatient);
    ASSERT_TRUE(process.has_value()) << process.error().display();
    auto linted = zarvek_ext::extension_lint_files(*process, std::vector<ExtensionFile>{{"a.py", "x = 1\n"}});
    if (c.outcome == "ok") {
      ASSERT_TRUE(linted.has_value()) << linted.error().display();
      EXPECT_EQ(*linted, (std::vector<zarvek_ext::WireDiagnostic>{{"a.py", "r", "error", 1, 2, "m"}}));
    } else {
      ASSERT_FALSE(linted.has_value());
      EXPECT_EQ(linted.error().display(), c.outcome);
    }
    // dropping the process kills what still runs
  }
}

// A failed exchange discards the process: the real answer that follows a blank line is never
// taken as the reply to the next request.
TEST_F(ExtensionProcessTest, AFailedReplyDiscardsTheProcessSoNoLateLineAnswersTheNextRequest) {
  // The answer carries the request id as its path, so a late line taken for the next reply would
  // come back as a finding with path `2`.
  auto process = zarvek_ext::spawn_extension(scratch_.script("blank_first", R"PY(
for raw, req in requests():
    if req["method"] == "initialize":
        reply(req, rules("r"))
    else:
        send(b"\n")
        reply(req, {"diagnostics": [{"path": str(req["id"]), "rule": "r", "severity": "info",
                                     "start": 0, "end": 0, "message": ""}]})
)PY"),
                                             std::nullopt, kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  auto first = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(first.has_value());
  // The blank line is parsed as an empty document, so the error is at its very start.
  EXPECT_THAT(first.error().display(), testing::EndsWith("at line 1 column 1"));
  EXPECT_THAT(test_support::live_children(), IsEmpty());  // killed and reaped at once
  // The answer to request 2 may already be on its way, yet this request reports the closed output.
  auto second = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().display(), "extension closed its stdout during `lint/files`");
}

// The half of a line written before a time-out kill is not judged as the next request's reply.
TEST_F(ExtensionProcessTest, AHalfWrittenLineBeforeATimeOutNeverAnswersTheNextRequest) {
  // The text stops at a `z` without a line break, so the one-second limit ends the exchange with
  // half a line pending.
  auto process = zarvek_ext::spawn_extension(scratch_.script("half_line", R"PY(
for raw, req in requests():
    if req["method"] == "initialize":
        reply(req, rules("r"))
    else:
        send(b'{"jsonrpc":"2.0","id":2,"result":{"diagnostics":[z')
)PY"),
                                             std::nullopt, ExtensionTimeouts{LimitSeconds(20), LimitSeconds(1)});
  ASSERT_TRUE(process.has_value()) << process.error().display();
  auto first = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().display(), "extension did not answer `lint/files` within 1s and was killed");
  auto second = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(second.has_value());
  // Judging the pending half would give a syntax error here instead.
  EXPECT_EQ(second.error().display(), "extension closed its stdout during `lint/files`");
}

// The writes of an extension whose reply line never ends: a cap, not the linter's memory, ends
// the exchange, and the process is killed at once.
TEST_F(ExtensionProcessTest, AReplyLineLongerThanTheCapFailsItsExchange) {
  // 1 << 20 is 1048576, the number in the error text; sixteen writes of 65536 bytes reach it and
  // the next one goes over.
  constexpr std::size_t kCap = 1 << 20;
  auto process = zarvek_ext::spawn_extension(scratch_.script("endless_line", R"PY(
for raw, req in requests():
    if req["method"] == "initialize":
        reply(req, rules("r"))
    else:
        while True:
            send(b"y" * 65536)
)PY"),
                                             std::nullopt, kPatient, kCap);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  const auto start = Clock::now();
  auto linted = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(linted.has_value());
  EXPECT_EQ(linted.error().display(),
            "extension wrote a line longer than 1048576 bytes during `lint/files` and was killed");
  // Well under the 20 second limit, so the cap ended the exchange.
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_THAT(test_support::live_children(), IsEmpty());
}

// Counts this process's open descriptors.
std::size_t open_descriptors() {
  // Listing the folder opens a descriptor that is counted too; it adds one to each count, so
  // counts can be compared with each other.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Waits up to `limit` for `done`.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 5000ms) {
  const auto end = Clock::now() + limit;
  // The condition is tried before the time is checked, so even a zero limit tests it once.
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Ends the process whose id a fake extension wrote into `pid_file`, when the test is over.
class KillsLeftover {
 public:
  explicit KillsLeftover(std::filesystem::path pid_file) : pid_file_(std::move(pid_file)) {}
  // A copy would send the signal a second time, to an id that may no longer be the same process.
  KillsLeftover(const KillsLeftover&) = delete;
  KillsLeftover& operator=(const KillsLeftover&) = delete;
  ~KillsLeftover() {
    // Read here because the extension writes the file only during `lint/files`; an empty text
    // means no id was written, and nothing is killed.
    const std::string pid = file_text(pid_file_);
    if (!pid.empty()) ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
  }

 private:
  std::filesystem::path pid_file_;
};

// An extension that leaves a process of its own behind, holding its output open and writing a
// line that never ends. Its argument: the file for the left process's id; "exit" makes the
// extension itself exit during "lint/files".
constexpr const char* kLeavesAWriterBehind = R"PY(
for raw, req in requests():
    if req["method"] == "initialize":
        reply(req, rules("r"))
        continue
    pid = os.fork()
    if pid == 0:
        while True:
            try:
                send(b"z" * 4096)
            except OSError:
                os._exit(0)
            time.sleep(0.01)
    with open(sys.argv[1], "w") as f:
        f.write(str(pid))
    if sys.argv[2] == "exit":
        sys.exit(3)
    while True:
        time.sleep(1)
)PY";

// The extension has ended but what it left behind keeps its output open: the exchange says so
// at once instead of waiting the whole limit and blaming a silent extension, and what it left
// is stopped.
TEST_F(ExtensionProcessTest, AnExtensionThatEndedIsNotWaitedForWhileItsOutputStaysOpen) {
  const auto pid_file = scratch_.path() / "left.pid";
  // Declared before `process`, so it is destroyed after it and cleans up even when an assertion
  // leaves the test early.
  KillsLeftover leftover(pid_file);
  auto process =
      zarvek_ext::spawn_extension(scratch_.script("leaves_writer", kLeavesAWriterBehind, {pid_file.string(), "exit"}),
                                  std::nullopt, kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  const auto start = Clock::now();
  auto linted = zarvek_ext::extension_lint_files(*process, {});
  ASSERT_FALSE(linted.has_value());
  // The writer left behind keeps the pipe open, so the end of the output does not come; the error
  // is drawn from the extension's own exit, `sys.exit(3)`.
  EXPECT_EQ(linted.error().display(), "extension ended with exit status 3 during `lint/files`");
  EXPECT_LT(Clock::now() - start, 10s);  // the limit is 20 s
  // what it left behind was in its process group, and is stopped with it
  EXPECT_TRUE(test_support::stops_running(static_cast<pid_t>(std::stol(file_text(pid_file)))));
}

// Releasing a process stops its reader at once, in the middle of a line that something else
// goes on writing: no thread and no descriptor of ours stays behind.
TEST_F(ExtensionProcessTest, ReleasingStopsTheReaderInTheMiddleOfALine) {
  const auto pid_file = scratch_.path() / "left.pid";
  KillsLeftover leftover(pid_file);
  // Taken before the spawn, so pipes of the process count as leaks if they stay.
  const std::size_t before = open_descriptors();
  {
    // With `stay` the extension keeps running while its child goes on writing, so the one-second
    // lint limit ends the exchange.
    auto process =
        zarvek_ext::spawn_extension(scratch_.script("leaves_writer", kLeavesAWriterBehind, {pid_file.string(), "stay"}),
                                    std::nullopt, ExtensionTimeouts{LimitSeconds(20), LimitSeconds(1)});
    ASSERT_TRUE(process.has_value()) << process.error().display();
    auto linted = zarvek_ext::extension_lint_files(*process, {});
    ASSERT_FALSE(linted.has_value());
    EXPECT_EQ(linted.error().display(), "extension did not answer `lint/files` within 1s and was killed");
    EXPECT_TRUE(test_support::stops_running(static_cast<pid_t>(std::stol(file_text(pid_file)))));
  }
  // Polled rather than checked once, and fewer descriptors than before are fine.
  EXPECT_TRUE(eventually([&] { return open_descriptors() <= before; }))
      << open_descriptors() << " descriptors open, " << before << " before";
}

// It answers `shutdown` and then sleeps for 60 seconds, so the grace for ending applies, not the
// 20 second limit.
TEST_F(ExtensionProcessTest, ExtensionLingeringAfterShutdownIsKilledAfterFiveSeconds) {
  auto process = zarvek_ext::spawn_extension(
      scratch_.script("lingers",
                      "for raw, req in requests():\n    reply(req, rules('r') if req['method'] == "
                      "'initialize' else None)\n    if req['method'] == 'shutdown':\n        "
                      "time.sleep(60)\n"),
      std::nullopt, kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  const auto start = Clock::now();
  auto stopped = zarvek_ext::shutdown_extension(std::move(*process));
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().display(), "extension did not end within 5 seconds of `shutdown` and was killed");
  EXPECT_GE(elapsed, 5s);
  EXPECT_LT(elapsed, 10s);
}

// Leaving the scope without a shutdown request must kill the extension, without waiting for it to
// end by itself.
TEST_F(ExtensionProcessTest, DroppingAStartedExtensionKillsItAtOnce) {
  const auto log = scratch_.path() / "requests.log";
  // Timed from the drop, not from the start: starting an interpreter on a loaded machine says
  // nothing about whether the drop waited for the shutdown grace.
  Clock::time_point dropped;
  {
    auto started =
        zarvek_ext::start_extension(scratch_.script("well_behaved", kWellBehaved, {log.string()}), std::nullopt);
    ASSERT_TRUE(started.has_value()) << started.error().display();
    // The one child seen is the process `keeper_id` names; another test uses `id` to look at an
    // extension's descriptors.
    EXPECT_THAT(test_support::live_children(), ElementsAre(started->process.child().keeper_id()));
    // Set as the last step of the scope, so what follows is the destructor's time.
    dropped = Clock::now();
  }
  EXPECT_THAT(test_support::live_children(), IsEmpty());
  EXPECT_LT(Clock::now() - dropped, 5s);
}

TEST_F(ExtensionProcessTest, AnExtensionThatClosedItsInputDoesNotKillTheLinter) {
  // The request write meets a pipe without reader: without SIGPIPE handled this process
  // would end here.
  auto process = zarvek_ext::spawn_extension(scratch_.script("closes_input", R"PY(
raw = sys.stdin.buffer.readline()
os.close(0)
reply(json.loads(raw), rules("r"))
time.sleep(0.5)
send(b'{"result":{"diagnostics":[]}}\n')
time.sleep(60)
)PY"),
                                             std::nullopt, kPatient);
  ASSERT_TRUE(process.has_value()) << process.error().display();
  // The extension closes its input before it answers `initialize`, so this write of one mebibyte
  // finds no reader. The exchange still succeeds, since the reply arrives half a second later and
  // is judged on its own.
  auto linted =
      zarvek_ext::extension_lint_files(*process, std::vector<ExtensionFile>{{"big.py", std::string(1 << 20, 'x')}});
  ASSERT_TRUE(linted.has_value()) << linted.error().display();
  EXPECT_THAT(*linted, IsEmpty());
}

// A second extension that inherited the first one's pipe ends would keep them open, and the first
// would not see its input close, nor the linter its output end.
TEST_F(ExtensionProcessTest, ExtensionsStartedSideBySideShareNoPipes) {
  const auto log = scratch_.path() / "requests.log";
  auto first = zarvek_ext::start_extension(scratch_.script("well_behaved", kWellBehaved, {log.string()}), std::nullopt);
  ASSERT_TRUE(first.has_value()) << first.error().display();
  const pid_t first_pid = first->process.child().id();
  // On Linux the link target names the pipe by its inode, so equal texts mean the same pipe.
  const std::string first_in = test_support::descriptor_target(first_pid, 0);
  const std::string first_out = test_support::descriptor_target(first_pid, 1);
  // Without this check, an unreadable target would make the comparisons below pass for nothing.
  ASSERT_THAT(first_in, testing::StartsWith("pipe:"));

  // The second extension announces one rule per descriptor above its standard streams.
  auto second = zarvek_ext::start_extension(scratch_.script("lists_fds", R"PY(
held = []
for f in os.listdir("/proc/self/fd"):
    try:
        if int(f) > 2:
            held.append(os.readlink("/proc/self/fd/" + f))
    except OSError:
        pass
for raw, req in requests():
    reply(req, rules(*held))
)PY"),
                                            std::nullopt);
  ASSERT_TRUE(second.has_value()) << second.error().display();
  // The loop may run zero times, which also passes: no extra descriptor was inherited.
  for (const auto& rule : second->process.announced_rules()) {
    EXPECT_NE(rule.id, first_in);
    EXPECT_NE(rule.id, first_out);
  }
  EXPECT_TRUE(zarvek_ext::stop_extension(std::move(*first)).has_value());
  // the second one is dropped here, which kills it
}

}  // namespace
