// The first memory of a thread that starts, and the words for a start that the system refused.
#include "platform/thread/thread_start.hpp"

#include <memory>

namespace platform::thread_start_detail {

bool take_first_memory() noexcept {
  try {
    // Through the program's allocation function, so that a refusal first waits for memory that a
    // parse under way gives back, as every other request does. Written to, so that no compiler
    // leaves the request out.
    const std::unique_ptr<char[]> block(new char[1]);
    *static_cast<volatile char*>(block.get()) = 0;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace platform::thread_start_detail

namespace platform {

std::string refused_thread_text(const std::error_code& error) {
  if (error == std::errc::resource_unavailable_try_again) {
    return "the system refused a new thread (no thread left to start, or no room for its stack)";
  }
  if (error == std::errc::not_enough_memory) return "the system refused the first memory of a new thread";
  return "the system refused a new thread: " + error.message();
}

}  // namespace platform
