// Starting a thread: the one way the program starts one, so that a start the system refuses is a
// value that its caller handles (with fewer workers, with the work done on the calling thread,
// or as an error) and never an exception that ends the process from where nothing catches it.
//
// A thread counts as started once it holds its stack and its first memory: its first block of
// the allocator, which sets up the thread's own heap. Under a limit on the address space the
// system may refuse either; a thread refused its first memory ends before its body runs, so a
// body is never cut short for want of memory before it has begun.
//
// Ownership: the body is taken by value; a thread that starts takes it over once it holds its
// first memory, and a start that fails destroys it on the calling thread (never on a thread
// that has no memory for what its destructor may ask). `start_thread` gives the thread to the
// caller (a std::jthread, joined when destroyed), `start_detached_thread` to no one. A body
// passed as an lvalue is copied, so the caller keeps it to run itself when the start fails.
// Thread safety: any thread may start threads at any time. The caller waits until the new
// thread holds its first memory or has given up; a request refused meanwhile may wait for
// memory that a parse under way gives back (platform/alloc/memory_refusals.hpp), no longer.
#pragma once

#include <expected>
#include <future>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

namespace thread_start_detail {

// On the new thread, before its body: whether the allocator gave the thread its first block.
bool take_first_memory() noexcept;

// Starts with `launch` a thread that takes its first memory and only then takes `body` over
// from the caller and runs it; a thread that gives up leaves `body` to the caller (whose thread
// has memory to destroy it, or to run it) and has been joined, or detached, when this returns.
template <class Started, class Body, class Launch>
std::expected<Started, std::error_code> started(Body& body, Launch launch) {
  try {
    std::promise<bool> taken;
    std::future<bool> answer = taken.get_future();
    Started thread = launch([&body, taken = std::move(taken)]() mutable {
      if (!take_first_memory()) {
        taken.set_value(false);
        return;
      }
      Body own = std::move(body);  // the caller's `body` is gone once the answer is given
      taken.set_value(true);
      own();
    });
    if (answer.get()) return thread;
    if constexpr (std::is_same_v<Started, std::jthread>) thread.join();
    return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  } catch (const std::system_error& error) {
    return std::unexpected(error.code());
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
}

}  // namespace thread_start_detail

// What the system refused, for a message, when a start failed with `error`: a thread is told as a
// thread, never as memory that was asked for. EAGAIN, which the system gives both when no thread
// is left to start (a limit on processes) and when there is no room for the stack: "the system
// refused a new thread (no thread left to start, or no room for its stack)"; ENOMEM: "the system
// refused the first memory of a new thread"; anything else: "the system refused a new thread: "
// and the system's text.
std::string refused_thread_text(const std::error_code& error);

// Starts `body()` on a thread of its own, or says why the system refused to start it (EAGAIN:
// no room for its stack or no thread left; ENOMEM: no room for its first memory).
template <class Body>
std::expected<std::jthread, std::error_code> start_thread(Body body) {
  return thread_start_detail::started<std::jthread>(body, [](auto run) { return std::jthread(std::move(run)); });
}

// As `start_thread`, for a thread that nobody joins: it ends when its body returns.
template <class Body>
std::expected<void, std::error_code> start_detached_thread(Body body) {
  struct Detached {};
  auto started = thread_start_detail::started<Detached>(body, [](auto run) {
    std::thread(std::move(run)).detach();
    return Detached{};
  });
  if (!started) return std::unexpected(started.error());
  return {};
}

}  // namespace platform
