// The server loop: client messages, open documents, debounced extension runs and their results,
// and the messages and documents refused for want of memory.
#include "zarvek-lsp/server_loop.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/read_file.hpp"
#include "platform/thread/thread_start.hpp"
#include "zarvek-lsp/message_fields.hpp"
#include "zarvek-lsp/published_diagnostics.hpp"
#include "zarvek-lsp/waiting_events.hpp"

namespace zarvek_lsp {

using platform::json::JsonObject;
using platform::json::JsonValue;
using Clock = std::chrono::steady_clock;

std::vector<zarvek_core::Diagnostic> document_diagnostics(const DocumentEntry& entry) {
  std::vector<zarvek_core::Diagnostic> all = entry.native;
  for (const auto& [id, list] : entry.results) all.insert(all.end(), list.begin(), list.end());
  return all;
}

JsonValue response_message(JsonValue id, JsonValue result) {
  return JsonObject{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"result", std::move(result)}};
}

namespace {

bool has_member(const JsonValue& value, std::string_view key) {
  const auto* object = value.get_if<platform::json::JsonObject>();
  return object != nullptr &&
         std::any_of(object->begin(), object->end(), [&](const platform::json::JsonMember& m) { return m.key == key; });
}

// Whether the client lists "utf-32" among the position encodings it can read: then the server
// says that its columns count code points, which they do.
bool client_reads_utf32(const JsonValue* params) {
  const JsonValue* encodings = member(member(member(params, "capabilities"), "general"), "positionEncodings");
  const auto* list = encodings == nullptr ? nullptr : encodings->get_if<platform::json::JsonArray>();
  if (list == nullptr) return false;
  return std::any_of(list->begin(), list->end(), [](const JsonValue& item) {
    const std::string* text = item.get_if<std::string>();
    return text != nullptr && *text == "utf-32";
  });
}

class Server {
 public:
  Server(std::unique_ptr<MessageOutput> out, const std::filesystem::path& root, const LintCallback& callback,
         const ServerOptions& options, platform::Sender<ServerEvent> events)
      : out_(std::move(out)), root_(root), callback_(callback), options_(options) {
    if (options_.host != nullptr) workers_.emplace(*options_.host, std::move(events));
  }

  // The loop; its result is the server's. Events are handled one at a time in arrival order;
  // everything that has arrived is taken into the waiting queue before each, so that a change
  // can tell whether a newer one of its document waits.
  std::expected<void, std::string> run(platform::Receiver<ServerEvent>& events) {
    for (;;) {
      if (waiting_.empty()) {
        auto event = events.receive_until(earliest_deadline());
        if (!event) {
          // cannot happen: the reader holds a sender
          if (event.error() == platform::ReceiveFailure::Disconnected) return {};
          if (auto ended = dispatch_due_runs()) return std::move(*ended);
          continue;
        }
        waiting_.push(std::move(*event));
      }
      while (auto more = events.receive_until(Clock::now())) waiting_.push(std::move(*more));
      std::optional<std::expected<void, std::string>> ended = handle(waiting_.pop());
      if (ended) return std::move(*ended);
    }
  }

  // What the loop leaves behind, in order: the output, the documents, then the workers, each
  // of which shuts its extension down; returns when all have ended.
  void finish() {
    out_.reset();
    documents_.clear();
    if (workers_) workers_->close();
  }

 private:
  using Outcome = std::optional<std::expected<void, std::string>>;

  static Outcome failed_write(const std::error_code& error) { return std::unexpected(error.message()); }

  bool extension_rules_on() const { return options_.host != nullptr && (options_.extensions || client_extensions_); }

  std::optional<Clock::time_point> earliest_deadline() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [uri, entry] : documents_) {
      if (entry.deadline && (!earliest || *entry.deadline < *earliest)) earliest = entry.deadline;
    }
    return earliest;
  }

  Outcome dispatch_due_runs() {
    const auto now = Clock::now();
    std::vector<std::string> due;
    for (auto& [uri, entry] : documents_) {
      if (entry.deadline && *entry.deadline <= now) {
        entry.deadline.reset();
        due.push_back(uri);
      }
    }
    for (const std::string& uri : due) {
      Outcome dispatched;
      try {
        dispatched = dispatch_extension_runs(uri);
      } catch (const std::bad_alloc&) {
        dispatched = refuse_document(uri);
      }
      if (dispatched) return dispatched;
    }
    return std::nullopt;
  }

  // The jobs of the document's extension rules; the error of a worker that cannot start.
  Outcome dispatch_extension_runs(const std::string& uri) {
    if (!extension_rules_on() || !workers_) return std::nullopt;
    const auto found = documents_.find(uri);
    if (found == documents_.end()) return std::nullopt;
    const DocumentEntry& entry = found->second;
    auto dispatched = workers_->dispatch(options_.host->list_extension_ids(entry.path),
                                         ExtensionJob{uri, entry.path, entry.text, entry.generation});
    if (!dispatched) return std::unexpected(std::move(dispatched.error()));
    return std::nullopt;
  }

  Outcome handle(ServerEvent event) {
    if (auto* from_client = std::get_if<FromClient>(&event)) {
      if (std::holds_alternative<EndOfInput>(from_client->content)) return std::expected<void, std::string>();
      if (auto* failure = std::get_if<ReadFailure>(&from_client->content)) {
        return std::unexpected(std::move(failure->text));
      }
      if (auto* refused = std::get_if<RefusedMessage>(&from_client->content)) {
        return show_warning(
            fmt::format("zarvek: read a message of {} bytes: the message does not fit in memory", refused->size));
      }
      return handle_message(std::get<JsonValue>(from_client->content));
    }
    if (auto* results = std::get_if<ExtensionResults>(&event)) {
      const auto found = documents_.find(results->uri);
      if (found == documents_.end() || found->second.generation != results->generation) return std::nullopt;
      found->second.results[results->extension_id] = std::move(results->diagnostics);
      if (auto written = publish_diagnostics(*out_, results->uri, document_diagnostics(found->second)); !written) {
        return failed_write(written.error());
      }
      return std::nullopt;
    }
    return show_warning(std::get<ShowWarning>(event).text);
  }

  // "window/showMessage" of type warning.
  Outcome show_warning(const std::string& text) {
    const JsonValue notification = JsonObject{{"jsonrpc", "2.0"},
                                              {"method", "window/showMessage"},
                                              {"params", JsonObject{{"message", text}, {"type", std::uint64_t{2}}}}};
    if (auto written = write_message(*out_, notification); !written) return failed_write(written.error());
    return std::nullopt;
  }

  Outcome reply(const JsonValue& message) {
    if (auto written = write_message(*out_, message); !written) return failed_write(written.error());
    return std::nullopt;
  }

  // A document's text is taken out of `message`, not copied.
  Outcome handle_message(JsonValue& message) {
    const std::string method = string_or_empty(member(&message, "method"));
    const JsonValue* params = member(&message, "params");
    const std::string uri = string_or_empty(member(member(params, "textDocument"), "uri"));
    const JsonValue* id_member = member(&message, "id");
    JsonValue id = id_member == nullptr ? JsonValue(nullptr) : *id_member;

    if (method == "exit") return std::expected<void, std::string>();
    if (method == "shutdown") return reply(response_message(std::move(id), JsonValue(nullptr)));
    if (method == "initialize") {
      const JsonValue* wanted = member(member(params, "initializationOptions"), "extensions");
      const bool* flag = wanted == nullptr ? nullptr : wanted->get_if<bool>();
      client_extensions_ = flag != nullptr && *flag;
      JsonObject capabilities{{"textDocumentSync", JsonObject{{"change", std::uint64_t{1}}, {"openClose", true}}}};
      if (client_reads_utf32(params)) capabilities.push_back({"positionEncoding", "utf-32"});
      return reply(response_message(std::move(id), JsonObject{{"capabilities", std::move(capabilities)},
                                                              {"serverInfo", JsonObject{{"name", "zarvek"}}}}));
    }
    if (method == "textDocument/didOpen") {
      std::string* text = text_of(member(member(member(&message, "params"), "textDocument"), "text"));
      return update_document(uri, text == nullptr ? std::string() : std::move(*text), false);
    }
    if (method == "textDocument/didChange") {
      std::string* text = change_text_of(message);
      if (text == nullptr) return std::nullopt;
      return update_document(uri, std::move(*text), true);
    }
    if (method == "textDocument/didClose") {
      documents_.erase(uri);
      if (auto written = publish_diagnostics(*out_, uri, {}); !written) return failed_write(written.error());
      return std::nullopt;
    }
    if (has_member(message, "id")) {
      return reply(JsonObject{{"error", JsonObject{{"code", std::int64_t{-32601}}, {"message", method}}},
                              {"id", std::move(id)},
                              {"jsonrpc", "2.0"}});
    }
    return std::nullopt;
  }

  // Lints, publishes and keeps the text; a document that memory refuses at any step is refused
  // alone, and the server goes on.
  Outcome update_document(const std::string& uri, std::string text, bool change) {
    try {
      return store_document(uri, std::move(text), change);
    } catch (const std::bad_alloc&) {
      // what the steps took is given back by now, the text with them
      return refuse_document(uri);
    }
  }

  // The document of `uri`, whose text the system refused memory for: its findings are cleared,
  // and it is kept without a text and without a deadline (no extension runs on it), so that the
  // warning that says so, in the words of `zarvek lint` for a file too large to read, is shown
  // once while it stays refused. What it held before is given back first.
  Outcome refuse_document(const std::string& uri) {
    const std::string path = uri_to_path(uri, root_);
    const std::string warning =
        "zarvek: " + zarvek_core::RunIssue::from_read_issue(
                         zarvek_core::ReadIssue{path, make_error_code(platform::FileReadError::TooLarge).message()})
                         .display();
    std::uint64_t generation = 1;
    bool shown = false;
    if (const auto previous = documents_.find(uri); previous != documents_.end()) {
      generation = previous->second.generation + 1;
      const auto& warnings = previous->second.issue_warnings;
      shown = std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
      documents_.erase(previous);
    }
    DocumentEntry entry;
    entry.path = path;
    entry.generation = generation;
    entry.issue_warnings.push_back(warning);
    documents_.insert_or_assign(uri, std::move(entry));
    if (auto written = publish_diagnostics(*out_, uri, {}); !written) return failed_write(written.error());
    if (shown) return std::nullopt;
    return show_warning(warning);
  }

  Outcome store_document(const std::string& uri, std::string text, bool change) {
    DocumentEntry entry;
    entry.path = uri_to_path(uri, root_);
    const auto previous = documents_.find(uri);
    // a change goes on from what the linting kept of the document; an open starts afresh
    if (change && previous != documents_.end()) entry.memory = std::exchange(previous->second.memory, {});
    if (change && waiting_.has_change_of(uri)) {
      // A newer text of the document waits: this one is kept as the document's text, and the
      // findings and shown warnings of the last linted text stay until the newer one is linted.
      if (previous != documents_.end()) {
        entry.native = std::move(previous->second.native);
        entry.issue_warnings = std::move(previous->second.issue_warnings);
      }
    } else if (auto failed = lint_and_publish(uri, text, entry, previous)) {
      return failed;
    }
    entry.generation = previous == documents_.end() ? 1 : previous->second.generation + 1;
    if (change && extension_rules_on()) entry.deadline = Clock::now() + options_.debounce;
    entry.text = std::move(text);
    documents_.insert_or_assign(uri, std::move(entry));
    if (!change) return dispatch_extension_runs(uri);
    return std::nullopt;
  }

  // Lints the text into `entry`, publishes its findings and shows the warnings of its run
  // issues that the document's `previous` entry (if any) had not shown.
  Outcome lint_and_publish(const std::string& uri, const std::string& text, DocumentEntry& entry,
                           std::unordered_map<std::string, DocumentEntry>::iterator previous) {
    BufferLint linted = callback_(entry.path, text, entry.memory);
    entry.native = std::move(linted.findings);
    if (auto written = publish_diagnostics(*out_, uri, entry.native); !written) return failed_write(written.error());
    // A run issue is shown in the words of `zarvek lint`, once while the document keeps it, not
    // at every keystroke.
    for (const auto& issue : linted.issues) entry.issue_warnings.push_back("zarvek: " + issue.display());
    for (const std::string& warning : entry.issue_warnings) {
      const bool shown = previous != documents_.end() &&
                         std::find(previous->second.issue_warnings.begin(), previous->second.issue_warnings.end(),
                                   warning) != previous->second.issue_warnings.end();
      if (shown) continue;
      if (auto failed = show_warning(warning)) return failed;
    }
    return std::nullopt;
  }

  std::unique_ptr<MessageOutput> out_;
  const std::filesystem::path& root_;
  const LintCallback& callback_;
  ServerOptions options_;
  std::unordered_map<std::string, DocumentEntry> documents_;
  WaitingEvents waiting_;
  std::optional<ExtensionWorkers> workers_;
  bool client_extensions_ = false;
};

}  // namespace

std::expected<void, std::string> serve_messages(BufferedInput input, std::unique_ptr<MessageOutput> out,
                                                const std::filesystem::path& root, const LintCallback& callback,
                                                const ServerOptions& options) {
  auto [events, receiver] = platform::make_channel<ServerEvent>();
  auto reader = platform::start_detached_thread([input = std::move(input), events = events.clone()]() mutable {
    read_client_messages(std::move(input), std::move(events));
  });
  if (!reader) {
    return std::unexpected("cannot start the reader of the client's messages: " +
                           platform::refused_thread_text(reader.error()));
  }
  Server server(std::move(out), root, callback, options, std::move(events));
  auto result = server.run(receiver);
  server.finish();
  return result;
}

}  // namespace zarvek_lsp
