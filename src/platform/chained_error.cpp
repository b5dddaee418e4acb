// The chain of error messages and its display.
#include "platform/chained_error.hpp"

#include "platform/text/lines.hpp"

namespace platform {

ChainedError ChainedError::of_lines(std::vector<std::string> lines) {
  ChainedError error;
  // Every message keeps at least one line: `display_lines` reads `lines.front()` and
  // `lines.begin() + 1` of each without checking.
  if (lines.empty()) lines.emplace_back();
  error.messages_.push_back(std::move(lines));
  return error;
}

ChainedError ChainedError::from_messages(std::vector<std::string> outermost_first) {
  ChainedError error;
  for (auto& message : outermost_first) error.messages_.push_back({std::move(message)});
  // `message` reads `messages_.front()` unchecked, so a chain must hold at least one message.
  if (error.messages_.empty()) error.messages_.push_back({std::string()});
  return error;
}

ChainedError ChainedError::wrap(std::string context) const& {
  // The copy leaves this error as it was; the rvalue overload then does the insertion on the copy.
  ChainedError copy = *this;
  return std::move(copy).wrap(std::move(context));
}

ChainedError ChainedError::wrap(std::string context) && {
  // Index 0 is the outermost message, so new context goes in at the front and shifts the others
  // back.
  messages_.insert(messages_.begin(), std::vector<std::string>{std::move(context)});
  return std::move(*this);
}

std::string ChainedError::message() const { return joined_lines(messages_.front()); }

std::vector<std::string> ChainedError::messages() const {
  std::vector<std::string> out;
  out.reserve(messages_.size());
  for (const auto& lines : messages_) out.push_back(joined_lines(lines));
  return out;
}

std::string ChainedError::display() const { return joined_lines(display_lines()); }

std::vector<std::string> ChainedError::display_lines() const {
  std::vector<std::string> out;
  for (const auto& lines : messages_) {
    // True for the first message only, since no message is without lines.
    if (out.empty()) {
      out = lines;
      continue;
    }
    // Messages {"a", "b"} and {"c", "d"} give the lines "a", "b: c", "d": only the first line of a
    // wrapped message joins the line before it.
    out.back() += ": ";
    out.back() += lines.front();
    out.insert(out.end(), lines.begin() + 1, lines.end());
  }
  return out;
}

}  // namespace platform
