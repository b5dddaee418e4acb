// ChainedError: the error value above the typed errors of the packages. It holds a message
// and the messages of the errors it wraps, outermost first, and displays them joined by ": ".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class ChainedError {
 public:
  explicit ChainedError(std::string message) { messages_.push_back(std::move(message)); }

  // Builds a chain from messages given outermost first, e.g. a typed error's own sentence
  // followed by the sentences of its causes. An empty list gives one empty message.
  static ChainedError from_messages(std::vector<std::string> outermost_first);

  // Returns a new error whose outermost message is `context`, wrapping this one.
  [[nodiscard]] ChainedError wrap(std::string context) const&;
  [[nodiscard]] ChainedError wrap(std::string context) &&;

  // The outermost message alone.
  const std::string& message() const { return messages_.front(); }
  // Every message, outermost first.
  const std::vector<std::string>& messages() const { return messages_; }
  // The whole chain joined by ": ".
  std::string display() const;

 private:
  ChainedError() = default;
  std::vector<std::string> messages_;
};

}  // namespace platform
