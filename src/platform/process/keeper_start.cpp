// The start of a keeper: the forked copy executes the program again as a keeper, and the
// keeper's entry takes over the program executed so before anything else of it runs.
#include "platform/process/keeper_start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/process/own_program.hpp"

namespace platform {

namespace {

// Whether a keeper may be executed anew at all: not in a sanitizer build (see keeper_start.hpp).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExecutedAnew = false;
#else
constexpr bool kExecutedAnew = true;
#endif

// The descriptors an executed keeper inherits, in the order of its entry's arguments.
using Inherited = std::array<int, 7>;

Inherited inherited_by(const KeeperPlan& plan) {
  return {plan.lifeline,      plan.report,        plan.layout.folder, plan.layout.input,
          plan.layout.output, plan.layout.errors, plan.loan};
}

// Sets or clears close-on-exec on each of `fds` that is a descriptor; whether all of it was set.
bool set_close_on_exec(const Inherited& fds, bool close) {
  bool done = true;
  for (const int fd : fds) {
    if (fd >= 0 && ::fcntl(fd, F_SETFD, close ? FD_CLOEXEC : 0) != 0) done = false;
  }
  return done;
}

// "lifeline,report,folder,input,output,errors,loan": seven numbers, each a descriptor or -1,
// the lifeline and the report pipe always descriptors.
std::optional<Inherited> read_inherited(const char* text) {
  Inherited fds{};
  const char* at = text;
  const char* end = text + std::strlen(text);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
    const auto [stop, error] = std::from_chars(at, end, fds[i]);
    if (error != std::errc() || fds[i] < (i < 2 ? 0 : -1)) return std::nullopt;
    at = stop;
  }
  if (at != end) return std::nullopt;
  return fds;
}

// The executed keeper: a process of one thread that has run nothing of the program yet.
[[noreturn]] void run_entry(char** argv, char** envp) {
  const auto fds = read_inherited(argv[1]);
  KeeperPlan plan;
  // the inherited descriptors go no further than the keeper: its child gets the copies that its
  // layout makes on the standard streams
  if (!fds || !set_close_on_exec(*fds, true)) ::_exit(127);
  plan.lifeline = (*fds)[0];
  plan.report = (*fds)[1];
  plan.layout = ChildLayout{(*fds)[2], (*fds)[3], (*fds)[4], (*fds)[5]};
  plan.loan = (*fds)[6];
  plan.program = argv[2];
  plan.argv = argv + 2;
  plan.envp = envp;
  SpawnSetup spawn;
  if (const std::error_code error = spawn.prepare(plan.layout)) {
    send_keeper_report(plan.report, KeeperReport::NotStarted, error.value());
    ::_exit(127);
  }
  plan.spawn = &spawn;
  keep_child(plan);
}

// Runs before the program's own constructors (the priorities up to 100 are the system's own)
// and its `main`, with the arguments the C library hands to every such function; returns at
// once where the program was not executed as a keeper.
[[gnu::constructor(101)]] void keeper_entry(int argc, char** argv, char** envp) {
  if (argc < 3 || argv == nullptr || argv[0] == nullptr || kKeeperMark != argv[0]) return;
  run_entry(argv, envp);
}

// Whether the forked copy executes /proc/self/exe as a keeper: only where that is this
// program's own file, which the keeper's entry is part of (see own_program.hpp). Decided once,
// by the first start, before its fork.
bool executes_anew() {
  static const bool anew = kExecutedAnew && proc_exe_is_file_of(reinterpret_cast<const void*>(&keeper_entry));
  return anew;
}

}  // namespace

KeeperLaunch::KeeperLaunch(const KeeperPlan& plan, const std::vector<char*>& argv)
    : mark_(kKeeperMark), anew_(executes_anew()) {
  for (const int fd : inherited_by(plan)) {
    if (!descriptors_.empty()) descriptors_ += ',';
    descriptors_ += std::to_string(fd);
  }
  argv_.reserve(argv.size() + 2);
  argv_.push_back(mark_.data());
  argv_.push_back(descriptors_.data());
  argv_.insert(argv_.end(), argv.begin(), argv.end());
}

void KeeperLaunch::run(const KeeperPlan& plan) const noexcept {
  (void)::setpgid(0, 0);
  close_all_but_plan(plan);
  const Inherited inherited = inherited_by(plan);
  if (anew_ && set_close_on_exec(inherited, false)) {
    (void)::execve("/proc/self/exe", argv_.data(), plan.envp);
  }
  // Not executed: this copy keeps the child itself, its descriptors still closed on exec.
  (void)set_close_on_exec(inherited, true);
  keep_child(plan);
}

}  // namespace platform
