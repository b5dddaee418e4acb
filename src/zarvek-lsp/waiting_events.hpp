// The events that have reached the server loop and wait their turn, in arrival order, and
// which documents have a full-text change among them. A change that a newer change of the same
// document already waits behind is applied to the document but not linted: its findings would
// be replaced before the client could use them, and a burst of changes to a large buffer would
// otherwise hold every later message for the whole burst's linting.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/json/value.hpp"
#include "zarvek-lsp/server_event.hpp"

namespace zarvek_lsp {

// A "textDocument/didChange" message whose last content change carries a text: the document's
// uri ("" when the message names none) and that text, which points into the message.
struct DocumentChange {
  std::string uri;
  const std::string* text = nullptr;
};

// The change that `message` makes; none for any other message, and for a change without a
// text (which leaves the document as it is).
std::optional<DocumentChange> document_change_of(const platform::json::JsonValue& message);

// The text of that change where it lies in `message`, to be taken out of it; null where
// `document_change_of` finds none.
std::string* change_text_of(platform::json::JsonValue& message);

class WaitingEvents {
 public:
  void push(ServerEvent event);
  bool empty() const { return events_.empty(); }
  // The oldest event; only when not empty.
  ServerEvent pop();
  // Whether a change of the document `uri` waits (one that `document_change_of` finds).
  bool has_change_of(const std::string& uri) const;

 private:
  // The uri of a client's change, or none for any other event.
  static std::optional<std::string> changed_uri(const ServerEvent& event);

  std::deque<ServerEvent> events_;
  std::unordered_map<std::string, std::size_t> changes_;  // waiting changes by uri, none at zero
};

}  // namespace zarvek_lsp
