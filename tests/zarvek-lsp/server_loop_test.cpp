// The server loop end to end on a pipe: replies byte for byte, documents and their findings,
// debounced extension runs, restarts of a failing extension, and how the loop ends.
#include "zarvek-lsp/server_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "lsp_harness.hpp"
#include "support/unprivileged.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using zarvek_core::Diagnostic;

// One warning per line that holds "bad", at its first column; the message names the path.
std::vector<Diagnostic> lint_bad_lines(const std::string& path, const std::string& text, zarvek_core::BufferMemory&) {
  std::vector<Diagnostic> found;
  std::uint64_t line = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (text.substr(start, end - start).find("bad") != std::string::npos) {
      Diagnostic d;
      d.path = path;
      d.rule = "no-bad";
      d.severity = zarvek_core::DiagnosticSeverity::Warning;
      d.line = d.end_line = line;
      d.column = 1;
      d.end_column = 4;
      d.message = "bad in " + path;
      found.push_back(d);
    }
    start = end + 1;
    ++line;
  }
  return found;
}

std::string publication(const std::string& uri, const std::string& diagnostics) {
  return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[)" + diagnostics +
         R"(],"uri":")" + uri + R"("}})";
}

std::string bad_finding(int line, const std::string& path) {
  return R"({"code":"no-bad","message":"bad in )" + path + R"(","range":{"end":{"character":3,"line":)" +
         std::to_string(line) + R"(},"start":{"character":0,"line":)" + std::to_string(line) +
         R"(}},"severity":2,"source":"zarvek"})";
}

std::string open_message(const std::string& uri, const std::string& text) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
         R"(","text":")" + text + R"("}}})";
}

std::string change_message(const std::string& uri, const std::string& changes) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
         R"("},"contentChanges":[)" + changes + "]}}";
}

template <class Done>
bool eventually(Done done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

const std::string kInitializeResult =
    R"({"capabilities":{"textDocumentSync":{"change":1,"openClose":true}},"serverInfo":{"name":"zarvek"}})";

struct ReplyCase {
  std::string name;
  std::vector<std::string> sent;
  std::vector<std::string> written;
};

TEST(ServerLoop, RepliesAndPublicationsByteForByte) {
  const std::string uri = "file:///project/src/a.py";
  const ReplyCase cases[] = {
      {"initialize",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"},
       {R"({"id":1,"jsonrpc":"2.0","result":)" + kInitializeResult + "}"}},
      {"initialize without an id",
       {R"({"method":"initialize"})"},
       {R"({"id":null,"jsonrpc":"2.0","result":)" + kInitializeResult + "}"}},
      {"a client that reads code-point columns is told they are",
       {R"({"id":1,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-16","utf-32"]}}}})"},
       {R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"positionEncoding":"utf-32","textDocumentSync":)"
        R"({"change":1,"openClose":true}},"serverInfo":{"name":"zarvek"}}})"}},
      {"notifications of other methods get nothing", {R"({"jsonrpc":"2.0","method":"initialized","params":{}})"}, {}},
      {"a request of another method",
       {R"({"jsonrpc":"2.0","id":"x","method":"workspace/symbol"})"},
       {R"({"error":{"code":-32601,"message":"workspace/symbol"},"id":"x","jsonrpc":"2.0"})"}},
      {"a response-shaped message",
       {R"({"jsonrpc":"2.0","id":3,"result":null})"},
       {R"({"error":{"code":-32601,"message":""},"id":3,"jsonrpc":"2.0"})"}},
      {"not an object, or no members", {"[1,2]", "{}", "7"}, {}},
      {"shutdown, and linting goes on until exit",
       {R"({"id":2,"method":"shutdown"})", open_message(uri, "bad\\nok\\nbad"), R"({"method":"exit"})",
        open_message(uri, "bad")},
       {R"({"id":2,"jsonrpc":"2.0","result":null})",
        publication(uri, bad_finding(0, "src/a.py") + "," + bad_finding(2, "src/a.py"))}},
      {"closing a document that was never opened",
       {R"({"method":"textDocument/didClose","params":{"textDocument":{"uri":"u"}}})"},
       {publication("u", "")}},
      {"changes: none, several (the last one counts), then close",
       {open_message(uri, "ok"), change_message(uri, ""), change_message(uri, R"({"text":"bad"},{"text":"x\nbad"})"),
        R"({"method":"textDocument/didClose","params":{"textDocument":{"uri":")" + uri + R"("}}})"},
       {publication(uri, ""), publication(uri, bad_finding(1, "src/a.py")), publication(uri, "")}},
      {"a change of a document never opened",
       {change_message("untitled:1", R"({"text":"bad"})")},
       {publication("untitled:1", bad_finding(0, "untitled:1"))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lsp_test::ServerRun run(lint_bad_lines, zarvek_lsp::ServerOptions{});
    for (const auto& message : c.sent) run.send(message);
    ASSERT_TRUE(run.finish().has_value()) << run.finish().error();
    EXPECT_EQ(run.messages(), c.written);
  }
}

// What the linting keeps of a document goes from one change to the next of that document, and
// starts afresh when the document is opened (again) or was closed.
TEST(ServerLoop, AChangeIsLintedWithWhatTheDocumentsLastLintingKept) {
  std::vector<std::string> seen;  // per call: the text whose tree was kept, or "-"
  const auto remembering = [&](const std::string&, const std::string& text, zarvek_core::BufferMemory& memory) {
    seen.push_back(memory.tree.whole ? std::string(memory.tree.whole->root.text()) : "-");
    auto parsed =
        zarvek_norvel::parse_source(norvel_language::SupportLang::Python, *platform::Utf8View::validate(text), {});
    if (parsed) memory.tree.whole = std::move(*parsed);
    return std::vector<Diagnostic>{};
  };
  const std::string a = "file:///project/a.py";
  const std::string b = "file:///project/b.py";
  const std::string close_a = R"({"method":"textDocument/didClose","params":{"textDocument":{"uri":")" + a + R"("}}})";
  lsp_test::ServerRun run(remembering, {});
  for (const std::string& message :
       {open_message(a, "a1"), change_message(a, R"({"text":"a2"})"), open_message(b, "b1"),
        change_message(a, R"({"text":"a3"})"), change_message(b, R"({"text":"b2"})"), open_message(a, "a4"),
        change_message(a, R"({"text":"a5"})"), close_a, change_message(a, R"({"text":"a6"})")}) {
    ASSERT_TRUE(run.send_and_await_publication(message));
  }
  ASSERT_TRUE(run.finish().has_value());
  EXPECT_THAT(seen, ElementsAre("-", "a1", "-", "a2", "b1", "-", "a4", "-"));
}

// The run issues of a buffer are shown in the words of `zarvek lint`, as warnings: once when a
// version of the document first has them, not again while the next versions keep them, and
// again when they come back after a version without them, or after the document was closed.
TEST(ServerLoop, ARunIssueIsShownOnceWhileTheDocumentKeepsIt) {
  const auto stuck_parse = [](const std::string& path, const std::string& text,
                              zarvek_core::BufferMemory&) -> zarvek_lsp::BufferLint {
    zarvek_lsp::BufferLint linted;
    if (text.starts_with("stuck")) {
      linted.issues.push_back(zarvek_core::RunIssue{zarvek_core::RunIssueKind::Parse, std::nullopt, path, "stopped"});
    }
    return linted;
  };
  const std::string uri = "file:///project/src/a.py";
  const std::string warning =
      R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"zarvek: parse `src/a.py`: stopped",)"
      R"("type":2}})";
  lsp_test::ServerRun run(stuck_parse, {});
  for (const std::string& message :
       {open_message(uri, "stuck"), change_message(uri, R"({"text":"stuck still"})"),
        change_message(uri, R"({"text":"fine"})"), change_message(uri, R"({"text":"stuck again"})"),
        R"({"method":"textDocument/didClose","params":{"textDocument":{"uri":")" + uri + R"("}}})",
        open_message(uri, "stuck")}) {
    ASSERT_TRUE(run.send_and_await_publication(message));
  }
  ASSERT_TRUE(run.finish().has_value());
  const std::string none = publication(uri, "");
  EXPECT_THAT(run.messages(), ElementsAre(none, warning, none, none, none, warning, none, none, warning));
}

// Changes that wait while the loop lints: of each document only the newest is linted and
// published, after the other documents' messages that came before it; a change with no newer
// one waiting is linted as it comes.
TEST(ServerLoop, OfTheWaitingChangesOfADocumentOnlyTheNewestIsLinted) {
  std::mutex mutex;
  std::condition_variable turn;
  bool first_started = false;
  bool released = false;
  std::vector<std::string> linted;  // path: text, in order
  const auto held_first = [&](const std::string& path, const std::string& text, zarvek_core::BufferMemory& memory) {
    {
      std::unique_lock lock(mutex);
      linted.push_back(path + ": " + text);
      first_started = true;
      turn.notify_all();
      turn.wait(lock, [&] { return released; });
    }
    return lint_bad_lines(path, text, memory);
  };
  const std::string a = "file:///project/a.py";
  const std::string b = "file:///project/b.py";
  lsp_test::ServerRun run(held_first, {});
  run.send(open_message(a, "one"));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(turn.wait_for(lock, 10s, [&] { return first_started; }));
  }
  for (const std::string& message : {change_message(a, R"({"text":"bad"})"), change_message(a, R"({"text":"x\nbad"})"),
                                     open_message(b, "bad"), change_message(a, R"({"text":"x\nx\nbad"})")}) {
    run.send(message);
  }
  // The loop is held in the linting of the open until the reader has taken the rest off the pipe
  // and, a moment later, queued it.
  ASSERT_TRUE(run.await_input_taken());
  std::this_thread::sleep_for(500ms);
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  turn.notify_all();
  ASSERT_TRUE(eventually([&] { return run.publications() == 3; }));
  ASSERT_TRUE(run.send_and_await_publication(change_message(a, R"({"text":"bad\nok"})")));
  ASSERT_TRUE(run.finish().has_value());
  EXPECT_THAT(linted, ElementsAre("a.py: one", "b.py: bad", "a.py: x\nx\nbad", "a.py: bad\nok"));
  EXPECT_THAT(run.messages(),
              ElementsAre(publication(a, ""), publication(b, bad_finding(0, "b.py")),
                          publication(a, bad_finding(2, "a.py")), publication(a, bad_finding(0, "a.py"))));
}

// A document whose linting the system refuses memory (here: a text that starts with "huge") is
// refused alone: its findings are cleared, a warning in the words of `zarvek lint` for a file
// too large to read says so once while it stays refused, and the other documents are served as
// before; a text of it that fits is linted again.
TEST(ServerLoop, ADocumentThatMemoryRefusesIsRefusedAlone) {
  const auto refusing = [](const std::string& path, const std::string& text,
                           zarvek_core::BufferMemory& memory) -> zarvek_lsp::BufferLint {
    if (text.starts_with("huge")) throw std::bad_alloc();
    return lint_bad_lines(path, text, memory);
  };
  const std::string big = "file:///project/big.js";
  const std::string small = "file:///project/c.ts";
  const std::string warning =
      R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"zarvek: read `big.js`: the file does )"
      R"(not fit in memory","type":2}})";
  lsp_test::ServerRun run(refusing, {});
  for (const std::string& message :
       {open_message(big, "bad"), change_message(big, R"({"text":"huge\nbad"})"),
        change_message(big, R"({"text":"huge still\nbad"})"), open_message(small, "bad"),
        change_message(big, R"({"text":"bad\nbad"})"), open_message(big, "huge"), open_message(small, "x")}) {
    ASSERT_TRUE(run.send_and_await_publication(message));
  }
  ASSERT_TRUE(run.finish().has_value());
  EXPECT_THAT(run.messages(), ElementsAre(publication(big, bad_finding(0, "big.js")), publication(big, ""), warning,
                                          publication(big, ""), publication(small, bad_finding(0, "c.ts")),
                                          publication(big, bad_finding(0, "big.js") + "," + bad_finding(1, "big.js")),
                                          publication(big, ""), warning, publication(small, "")));
}

TEST(ServerLoop, HowTheLoopEnds) {
  {
    lsp_test::ServerRun run(lint_bad_lines, {});
    run.send_raw("Content-Length: 3\r\n\r\n{");
    run.close_input();
    const auto& result = run.finish();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "failed to fill whole buffer");
  }
  {
    lsp_test::ServerRun run(lint_bad_lines, {});
    run.output()->fail_writes = true;  // the client has gone
    run.send(R"({"id":1,"method":"shutdown"})");
    const auto& result = run.finish();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::make_error_code(std::errc::broken_pipe).message());
  }
}

// An extension host whose one extension ("ext") reports the text it was sent, or fails while
// `failing_opens` is set, or is still starting until it is stopped while `starting_opens` is
// set; it records what it was asked to lint.
class RecordingHost final : public zarvek_lsp::ExtensionHost {
 public:
  struct State {
    std::mutex mutex;
    std::vector<std::string> linted;  // the texts, in order
    int opened = 0;
    int closed = 0;
    std::atomic<bool> failing_opens = false;
    std::atomic<bool> starting_opens = false;
    std::atomic<bool> started_to_open = false;
    std::vector<bool> lint_outcomes;  // taken one per lint from the front (true: success); none left: success
  };

  std::vector<std::string> list_extension_ids(const std::string&) const override { return {id}; }
  std::string shown_extension_id(const std::string& asked) const override { return asked == id ? shown : "?"; }

  std::expected<std::unique_ptr<zarvek_lsp::RunningExtension>, std::string> open_extension(
      const std::string& id, std::stop_token stop) const override {
    if (state->failing_opens) return std::unexpected("cannot start extension `" + id + "`");
    if (state->starting_opens) {
      state->started_to_open = true;
      // a minute at the most, as a real start waits for its limit
      for (int step = 0; step < 6000 && !stop.stop_requested(); ++step) std::this_thread::sleep_for(10ms);
      return std::unexpected("extension was stopped during `initialize` and killed");
    }
    std::lock_guard lock(state->mutex);
    state->opened += 1;
    return std::make_unique<Running>(state);
  }

  std::shared_ptr<State> state = std::make_shared<State>();
  std::string id = "ext";  // its one extension, and how the server shows it
  std::string shown = "ext";

 private:
  class Running final : public zarvek_lsp::RunningExtension {
   public:
    explicit Running(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::expected<std::vector<Diagnostic>, std::string> lint_with_extension(const std::string& path,
                                                                            const std::string& text) override {
      std::lock_guard lock(state_->mutex);
      if (!state_->lint_outcomes.empty()) {
        const bool succeeds = state_->lint_outcomes.front();
        state_->lint_outcomes.erase(state_->lint_outcomes.begin());
        if (!succeeds) return std::unexpected("extension closed its stdout during `lint/files`");
      }
      state_->linted.push_back(text);
      Diagnostic d;
      d.path = path;
      d.rule = "ext-rule";
      d.message = text;
      return std::vector<Diagnostic>{d};
    }
    void close_extension() override {
      std::lock_guard lock(state_->mutex);
      state_->closed += 1;
    }

   private:
    std::shared_ptr<State> state_;
  };
};

// The options of a server whose extension rules are on and run through the host.
zarvek_lsp::ServerOptions extensions_through(const RecordingHost& host) {
  zarvek_lsp::ServerOptions options;
  options.host = &host;
  options.extensions = true;
  return options;
}

std::string ext_finding(const std::string& text) {
  return R"({"code":"ext-rule","message":")" + text +
         R"(","range":{"end":{"character":0,"line":0},"start":{"character":0,"line":0}},"severity":4,"source":"zarvek"})";
}

TEST(ServerLoop, ExtensionsRunOnOpenAndOnceAfterAPauseInTyping) {
  RecordingHost host;
  zarvek_lsp::ServerOptions options = extensions_through(host);
  options.debounce = 600ms;  // the changes below come 100 ms apart, well inside it
  const std::string uri = "file:///project/a.py";
  lsp_test::ServerRun run(lint_bad_lines, options);
  run.send(open_message(uri, "one"));
  ASSERT_TRUE(eventually([&] { return run.messages().size() == 2; }));  // native, then with the extension's
  for (const char* text : {"two", "three", "four"}) {
    run.send(change_message(uri, std::string(R"({"text":")") + text + R"("})"));
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(eventually([&] { return run.messages().size() == 6; }));
  run.send(R"({"method":"exit"})");
  ASSERT_TRUE(run.finish().has_value());
  {
    std::lock_guard lock(host.state->mutex);
    EXPECT_THAT(host.state->linted, ElementsAre("one", "four"));
    EXPECT_EQ(host.state->opened, 1);  // one process for both runs
    EXPECT_EQ(host.state->closed, 1);  // shut down when the loop ended
  }
  EXPECT_THAT(run.messages(),
              ElementsAre(publication(uri, ""), publication(uri, ext_finding("one")), publication(uri, ""),
                          publication(uri, ""), publication(uri, ""), publication(uri, ext_finding("four"))));
}

// "exit" while an extension is still starting: once the workers' grace is over the start is
// stopped, and the loop returns without waiting for the extension's own limit, and without a
// warning about it.
TEST(ServerLoop, ExitStopsAnExtensionThatIsStillStarting) {
  RecordingHost host;
  host.state->starting_opens = true;
  lsp_test::ServerRun run(lint_bad_lines, extensions_through(host));
  run.send(open_message("u1", "x"));
  ASSERT_TRUE(eventually([&] { return host.state->started_to_open.load(); }));
  const auto exit_sent = std::chrono::steady_clock::now();
  run.send(R"({"method":"exit"})");
  ASSERT_TRUE(run.finish().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - exit_sent, 20s);
  EXPECT_THAT(run.messages(), ElementsAre(publication("u1", "")));
}

TEST(ServerLoop, ExtensionsStayOffUnlessAskedFor) {
  RecordingHost host;
  zarvek_lsp::ServerOptions options;
  options.host = &host;
  lsp_test::ServerRun run(lint_bad_lines, options);
  run.send(open_message("u1", "x"));
  // the client's option turns them on, and a later initialize without it off again
  run.send(R"({"id":1,"method":"initialize","params":{"initializationOptions":{"extensions":true}}})");
  run.send(open_message("u2", "y"));
  ASSERT_TRUE(eventually([&] { return run.messages().size() == 4; }));
  run.send(R"({"id":2,"method":"initialize","params":{"initializationOptions":{"extensions":"true"}}})");
  run.send(open_message("u3", "z"));
  run.send(R"({"method":"exit"})");
  ASSERT_TRUE(run.finish().has_value());
  std::lock_guard lock(host.state->mutex);
  EXPECT_THAT(host.state->linted, ElementsAre("y"));
}

// The warnings name the extension as the host shows it: a host whose ids carry more than the
// rule (a session's number) shows the rule alone.
TEST(ServerLoop, AFailingExtensionIsStartedAgainThreeTimesThenGivenUp) {
  const std::pair<std::string, std::string> ids[] = {{"ext", "ext"}, {"ext@1", "ext"}};
  for (const auto& [id, shown] : ids) {
    RecordingHost host;
    host.state->failing_opens = true;
    host.id = id;
    host.shown = shown;
    lsp_test::ServerRun run(lint_bad_lines, extensions_through(host));
    run.send(open_message("u1", "x"));
    ASSERT_TRUE(eventually([&] { return run.messages().size() == 5; }));
    run.send(open_message("u2", "y"));  // given up: no further warning
    run.send(R"({"method":"exit"})");
    ASSERT_TRUE(run.finish().has_value());
    const std::string warning =
        R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"zarvek: the extension rule `)" + shown +
        "` failed (cannot start extension `" + id + "`); ";
    EXPECT_THAT(run.messages(),
                ElementsAre(publication("u1", ""), warning + R"(starting it again","type":2}})",
                            warning + R"(starting it again","type":2}})", warning + R"(starting it again","type":2}})",
                            warning + R"(it will not run again until the server restarts","type":2}})",
                            publication("u2", "")))
        << id;
  }
}

TEST(ServerLoop, ASuccessStartsTheFailureCountAgain) {
  RecordingHost host;
  // three failures and a success on the first document, then four failures on the second
  host.state->lint_outcomes = {false, false, false, true, false, false, false, false};
  lsp_test::ServerRun run(lint_bad_lines, extensions_through(host));
  run.send(open_message("u1", "x"));
  ASSERT_TRUE(eventually([&] { return run.messages().size() == 5; }));
  run.send(open_message("u2", "y"));
  ASSERT_TRUE(eventually([&] { return run.messages().size() == 10; }));
  run.send(R"({"method":"exit"})");
  ASSERT_TRUE(run.finish().has_value());
  const std::string warning =
      R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"zarvek: the extension rule `ext` )"
      R"(failed (extension closed its stdout during `lint/files`); )";
  const std::string again = warning + R"(starting it again","type":2}})";
  const std::string given_up = warning + R"(it will not run again until the server restarts","type":2}})";
  EXPECT_THAT(run.messages(),
              ElementsAre(publication("u1", ""), again, again, again, publication("u1", ext_finding("x")),
                          publication("u2", ""), again, again, again, given_up));
  std::lock_guard lock(host.state->mutex);
  EXPECT_EQ(host.state->opened, 7);  // a new process after every failure; the first of u2 runs on the kept one
}

// Where the system refuses every thread, the server says that it was refused the thread that
// reads its client's messages, and a worker of the extension rules that it was refused its
// thread: a thread, not memory.
TEST(ServerLoop, AThreadThatTheSystemRefusesIsToldAsAThread) {
  RecordingHost host;
  const auto seen = test_support::run_refusing_threads([&] {
    auto pipe = platform::make_pipe();
    const zarvek_lsp::LintCallback callback = lint_bad_lines;
    auto served = zarvek_lsp::serve_messages(zarvek_lsp::BufferedInput(std::move(pipe->read)),
                                             std::make_unique<lsp_test::CapturingOutput>(
                                                 std::make_shared<lsp_test::CapturedOutput>()),
                                             "/project", callback, {});
    std::string text = served ? "served" : served.error();
    auto [events, receiver] = platform::make_channel<zarvek_lsp::ServerEvent>();
    zarvek_lsp::ExtensionWorkers workers(host, std::move(events));
    auto dispatched = workers.dispatch({"ext"}, zarvek_lsp::ExtensionJob{"u1", "a.py", "x", 1});
    return text + "\n" + (dispatched ? "dispatched" : dispatched.error());
  });
  EXPECT_EQ(seen,
            "cannot start the reader of the client's messages: the system refused a new thread (no thread left to "
            "start, or no room for its stack)\n"
            "cannot start the worker of the extension rule `ext`: the system refused a new thread (no thread left to "
            "start, or no room for its stack)");
}

}  // namespace
