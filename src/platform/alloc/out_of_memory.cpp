// The new-handler, the terminate handler, and the line of a process that ends for want of memory.
#include "platform/alloc/out_of_memory.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <exception>
#include <new>

#include "platform/alloc/memory_refusals.hpp"
#include "platform/process/ending_signals.hpp"
#include "platform/process/standard_output.hpp"

namespace platform {

namespace {

std::terminate_handler previous_terminate = nullptr;

// Whether a thread is ending the process for want of memory.
std::atomic<bool> ending{false};

// Set from a refusal that stands until its exception is made: a process out of memory may have
// none left even for the exception, and the C++ runtime then ends it at once (std::terminate,
// with no exception to tell why).
thread_local bool throwing_refusal = false;

struct RefusedMemory : std::bad_alloc {
  RefusedMemory() noexcept { throwing_refusal = false; }
};

// Made before the first request can be refused: the handler then only reads it.
constexpr auto kWrittenLine = [] {
  std::array<char, kOutOfMemoryLine.size() + 1> line{};
  for (std::size_t i = 0; i < kOutOfMemoryLine.size(); ++i) line[i] = kOutOfMemoryLine[i];
  line.back() = '\n';
  return line;
}();

void on_refused_request() {
  if (MemoryRefusals::process().wait_for_release()) return;  // asked again by the allocation function
  throw_refused_memory();
}

bool ends_for_bad_alloc() {
  const std::exception_ptr thrown = std::current_exception();
  if (!thrown) return false;
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

void on_terminate() {
  if (throwing_refusal || ends_for_bad_alloc()) end_for_lack_of_memory();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

void end_for_lack_of_memory() {
  // Threads often run out together: the first ends the process, with one line, and the others
  // wait for that end.
  if (!ending.exchange(true)) {
    write_standard_error(std::string_view(kWrittenLine.data(), kWrittenLine.size()));
    end_at_once(2);
  }
  for (;;) ::pause();
}

void throw_refused_memory() {
  throwing_refusal = true;
  throw RefusedMemory();
}

void handle_refused_memory() {
  (void)MemoryRefusals::process();
  std::set_new_handler(on_refused_request);
  const std::terminate_handler before = std::set_terminate(on_terminate);
  if (before != on_terminate) previous_terminate = before;
}

}  // namespace platform
