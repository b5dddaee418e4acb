// The server loop's queue of waiting events.
#include "zarvek-lsp/waiting_events.hpp"

#include <utility>

#include "platform/invariant.hpp"
#include "zarvek-lsp/message_fields.hpp"

namespace zarvek_lsp {

using platform::json::JsonValue;

namespace {

// The text of the last content change of `message` when it is a "textDocument/didChange" whose
// last change has one; null otherwise. Taken from a message that can be changed, it can be taken.
template <class Message>
auto* last_change_text(Message& message) {
  using Text = decltype(text_of(&message));
  const std::string* method = text_of(member(&message, "method"));
  if (method == nullptr || *method != "textDocument/didChange") return Text{nullptr};
  auto* changes = member(member(&message, "params"), "contentChanges");
  auto* list = changes == nullptr ? nullptr : changes->template get_if<platform::json::JsonArray>();
  // A missing, non-array or empty list has no last element, and calling `back()` on an empty one
  // would be undefined.
  if (list == nullptr || list->empty()) return Text{nullptr};
  // Each full text replaces the one before, so only the last decides what the document holds.
  return text_of(member(&list->back(), "text"));
}

}  // namespace

std::optional<DocumentChange> document_change_of(const JsonValue& message) {
  const std::string* text = last_change_text(message);
  if (text == nullptr) return std::nullopt;
  return DocumentChange{string_or_empty(member(member(member(&message, "params"), "textDocument"), "uri")), text};
}

std::string* change_text_of(JsonValue& message) { return last_change_text(message); }

std::optional<std::string> WaitingEvents::changed_uri(const ServerEvent& event) {
  const auto* from_client = std::get_if<FromClient>(&event);
  const auto* message = from_client == nullptr ? nullptr : std::get_if<JsonValue>(&from_client->content);
  if (message == nullptr) return std::nullopt;
  auto change = document_change_of(*message);
  if (!change) return std::nullopt;
  // Only the uri leaves here; the text pointer still points into `event`, which `push` moves next.
  return std::move(change->uri);
}

void WaitingEvents::push(ServerEvent event) {
  // Counted before the move below, which empties `event`. Changes without a uri share the key "".
  if (auto uri = changed_uri(event)) changes_[std::move(*uri)] += 1;
  events_.push_back(std::move(event));
}

ServerEvent WaitingEvents::pop() {
  if (events_.empty()) platform::invariant_failure("an event is taken from an empty queue");
  ServerEvent event = std::move(events_.front());
  events_.pop_front();
  // A queued event is not altered while it waits, so this yields the uri that `push` counted and
  // `find` below always succeeds.
  if (auto uri = changed_uri(event)) {
    const auto found = changes_.find(*uri);
    // Two waiting changes of one uri count 2: the first pop leaves 1, the second erases the entry,
    // so `has_change_of` need only test for the key.
    if (found->second == 1) {
      changes_.erase(found);
    } else {
      found->second -= 1;
    }
  }
  return event;
}

// An event already popped no longer counts, so asked right after `pop`, true means a newer change
// waits.
bool WaitingEvents::has_change_of(const std::string& uri) const { return changes_.contains(uri); }

}  // namespace zarvek_lsp
