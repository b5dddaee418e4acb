// The chain of error messages and its one-line display.
#include "platform/chained_error.hpp"

namespace platform {

ChainedError ChainedError::from_messages(std::vector<std::string> outermost_first) {
  ChainedError error;
  error.messages_ = std::move(outermost_first);
  if (error.messages_.empty()) error.messages_.emplace_back();
  return error;
}

ChainedError ChainedError::wrap(std::string context) const& {
  ChainedError copy = *this;
  return std::move(copy).wrap(std::move(context));
}

ChainedError ChainedError::wrap(std::string context) && {
  messages_.insert(messages_.begin(), std::move(context));
  return std::move(*this);
}

std::string ChainedError::display() const {
  std::string out;
  for (const auto& message : messages_) {
    if (!out.empty()) out += ": ";
    out += message;
  }
  return out;
}

}  // namespace platform
