// ChainedError: the error value above the typed errors of the packages. It holds a message
// and the messages of the errors it wraps, outermost first, and displays them joined by ": ".
//
// Every typed error of the program speaks one vocabulary: `display()` gives its fixed
// sentence and, when it wraps another error, `cause()` gives that error's chain. `chain(error)`
// turns any of them into a ChainedError, so one printer serves every package's errors.
//
// A message is one line, whatever it holds: a line break inside it belongs to a value it quotes
// and is shown escaped where the message is written (platform/io/output_lines.hpp). Only a message
// that the program lays out in lines itself (a list of problems, one a line) is made of several,
// with `of_lines`, or by `chain` from an error that gives `display_lines()`.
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
  explicit ChainedError(std::string message) { messages_.push_back({std::move(message)}); }

  // One message of several lines, each of which stays one line when written; no line gives one
  // empty line.
  static ChainedError of_lines(std::vector<std::string> lines);

  // Builds a chain from messages given outermost first, e.g. a typed error's own sentence
  // followed by the sentences of its causes. An empty list gives one empty message.
  static ChainedError from_messages(std::vector<std::string> outermost_first);

  // Returns a new error whose outermost message is `context`, wrapping this one.
  [[nodiscard]] ChainedError wrap(std::string context) const&;
  [[nodiscard]] ChainedError wrap(std::string context) &&;

  // The outermost message alone, its lines joined by "\n".
  std::string message() const;
  // Every message, outermost first, the lines of each joined by "\n".
  std::vector<std::string> messages() const;
  // The whole chain joined by ": ", its lines by "\n".
  std::string display() const;
  // The lines of the display: each message follows the last line of the one before it after
  // ": ", and its further lines follow on lines of their own. Never empty.
  std::vector<std::string> display_lines() const;

 private:
  ChainedError() = default;
  std::vector<std::vector<std::string>> messages_;  // each message's lines; none is empty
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

// An error whose display is several lines that the program lays out (a list of problems):
// `display_lines()` gives them, and `display()` joins them by "\n".
template <class E>
concept LinedError = TypedError<E> && requires(const E& error) {
  { error.display_lines() } -> std::same_as<std::vector<std::string>>;
};

// The error's sentence (its lines, for a lined error) followed by the chain of its cause, if it
// has one.
template <TypedError E>
ChainedError chain(const E& error) {
  if constexpr (LinedError<E>) {
    return ChainedError::of_lines(error.display_lines());
  } else {
    if constexpr (CausedError<E>) {
      if (std::optional<ChainedError> cause = error.cause())
        return std::move(*cause).wrap(std::string(error.display()));
    }
    return ChainedError(std::string(error.display()));
  }
}

// A chain is already one.
inline ChainedError chain(const ChainedError& error) { return error; }

}  // namespace platform
