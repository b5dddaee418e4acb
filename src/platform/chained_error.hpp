// ChainedError: the error value above the typed errors of the packages. It holds a message
// and the messages of the errors it wraps, outermost first, and displays them joined by ": ".
//
// Every typed error of the program speaks one vocabulary: `display()` gives its fixed
// sentence and, when it wraps another error, `cause()` gives that error's chain. `chain(error)`
// turns any of them into a ChainedError, so one printer serves every package's errors.
#pragma once

#include <concepts>
#include <optional>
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

// An error with a fixed sentence.
template <class E>
concept TypedError = requires(const E& error) {
  { error.display() } -> std::convertible_to<std::string>;
};

// An error that may wrap another: `cause()` is the wrapped error's chain, or none.
template <class E>
concept CausedError = TypedError<E> && requires(const E& error) {
  { error.cause() } -> std::same_as<std::optional<ChainedError>>;
};

// The error's sentence followed by the chain of its cause, if it has one.
template <TypedError E>
ChainedError chain(const E& error) {
  if constexpr (CausedError<E>) {
    if (std::optional<ChainedError> cause = error.cause()) return std::move(*cause).wrap(std::string(error.display()));
  }
  return ChainedError(std::string(error.display()));
}

// A chain is already one.
inline ChainedError chain(const ChainedError& error) { return error; }

}  // namespace platform
