// Runs a test body on a thread with a small stack, as a scanning worker thread would have, so
// that a test shows deep input is handled without deep recursion.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace zarvek_test {

inline constexpr std::size_t kSmallStack = 512 * 1024;

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it.
inline void run_with_small_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_bytes), 0);
  pthread_t thread;
  const auto trampoline = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace zarvek_test
