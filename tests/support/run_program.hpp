// Test helper that runs an outside program (an oracle such as b3sum, node or python3) with
// bytes on its standard input and collects its standard output and wait status.
#pragma once

#include <sys/wait.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/child_process.hpp"

namespace test_support {

struct ProgramRun {
  bool started = false;
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string output;
};

inline ProgramRun run_program(const std::vector<std::string>& words, const std::string& input = {}) {
  ProgramRun run;
  platform::block_sigpipe_in_this_thread();
  auto child = platform::ChildProcess::spawn({words, nullptr, true, true});
  if (!child) return run;
  run.started = true;
  std::optional<platform::FileDescriptor> in = child->take_stdin();
  std::optional<platform::FileDescriptor> out = child->take_stdout();
  // The input is written on its own thread so that a program that answers while it reads
  // cannot fill its output pipe and stop both sides.
  std::thread writer([&] {
    platform::block_sigpipe_in_this_thread();
    (void)platform::write_all(*in, input);
    in->reset();
  });
  std::array<char, 65536> buffer{};
  while (true) {
    auto got = platform::read_some(*out, buffer);
    if (!got || *got == 0) break;
    run.output.append(buffer.data(), *got);
  }
  writer.join();
  if (auto status = child->wait(); status && WIFEXITED(*status)) run.exit_code = WEXITSTATUS(*status);
  return run;
}

}  // namespace test_support
