// The end of a process for want of memory: a std::bad_alloc that nothing catches, on any thread,
// ends it with its line on standard error (the line as the line writer writes it) and status 2;
// any other exception that nothing catches still aborts it as before.
#include "platform/alloc/out_of_memory.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/output_lines.hpp"

namespace {

struct Ending {
  int status = 0;
  std::string stderr_text;
};

// Runs `throw_it` on a thread of a child process that handles refused memory; how the child ended
// and what it wrote on standard error.
template <class Throw>
Ending ending_of(Throw throw_it) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    platform::handle_refused_memory();
    std::thread(throw_it).join();
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  Ending ending;
  char chunk[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) ending.stderr_text.append(chunk, n);
  ::close(pipe_ends[0]);
  ::waitpid(child, &ending.status, 0);
  return ending;
}

TEST(OutOfMemory, AnUncaughtBadAllocEndsTheProcessWithItsLineAndStatus2) {
  const Ending ending = ending_of([] { throw std::bad_alloc(); });
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 2);
  EXPECT_EQ(ending.stderr_text, platform::output_line(platform::kOutOfMemoryLine));
  EXPECT_EQ(ending.stderr_text, std::string(platform::kOutOfMemoryLine) + "\n") << "written as it is";
}

TEST(OutOfMemory, ThreadsThatRunOutTogetherWriteTheLineOnce) {
  // eight threads let go at once, each with a std::bad_alloc that nothing catches
  for (int run = 0; run < 20; ++run) {
    const Ending ending = ending_of([] {
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
          ready.fetch_add(1);
          while (ready.load() < 8) {
          }
          throw std::bad_alloc();
        });
      }
      for (auto& thread : threads) thread.join();
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << run;
    EXPECT_EQ(WEXITSTATUS(ending.status), 2) << run;
    ASSERT_EQ(ending.stderr_text, platform::output_line(platform::kOutOfMemoryLine)) << run;
  }
}

TEST(OutOfMemory, AnyOtherUncaughtExceptionStillAborts) {
  const Ending ending = ending_of([] { throw std::runtime_error("not memory"); });
  ASSERT_TRUE(WIFSIGNALED(ending.status));
  EXPECT_EQ(WTERMSIG(ending.status), SIGABRT);
  EXPECT_EQ(ending.stderr_text.find(std::string(platform::kOutOfMemoryLine)), std::string::npos);
}

}  // namespace
