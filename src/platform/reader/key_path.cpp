// Joining key paths.
#include "platform/reader/key_path.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace platform::reader {

namespace {

// Puts `head` ("key" or "[0]") in front of a key path.
std::string joined(std::string head, const std::string& rest) {
  if (rest.empty()) return head;
  if (rest.front() != '[') head += '.';
  return head + rest;
}

}  // namespace

ReadError within_key(ReadError error, std::string_view key) {
  error.path = joined(std::string(key), error.path);
  return error;
}

ReadError within_index(ReadError error, std::size_t index) {
  error.path = joined(fmt::format("[{}]", index), error.path);
  return error;
}

}  // namespace platform::reader
