// The events of the language server's loop: what the input reader thread hands over (a
// client message, the end of input, a read error, a message refused for memory) and what
// extension workers send back.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/value.hpp"
#include "zarvek-core/diagnostic.hpp"

namespace zarvek_lsp {

struct EndOfInput {};

// An input failure; its text is shown to the user when the server ends with it.
struct ReadFailure {
  std::string text;
};

// A well-framed message that the system refused the memory to read (its body, or its value):
// the reader has gone past it to the next message.
struct RefusedMessage {
  std::uint64_t size = 0;  // the bytes of its body
};

// From the input reader thread: one of a message, the end of input, a read failure, a message
// left out for want of memory.
struct FromClient {
  std::variant<platform::json::JsonValue, EndOfInput, ReadFailure, RefusedMessage> content;
};

// The findings of one extension for one text of a document.
struct ExtensionResults {
  std::string extension_id;
  std::string uri;
  std::vector<zarvek_core::Diagnostic> diagnostics;
  std::uint64_t generation = 0;
};

// A text for the user ("window/showMessage" of type warning).
struct ShowWarning {
  std::string text;
};

using ServerEvent = std::variant<FromClient, ExtensionResults, ShowWarning>;

}  // namespace zarvek_lsp
