// How a keeper comes to be: `ChildProcess::spawn` forks this process, and the forked copy,
// which holds every page of this process (a server's documents among them) for as long as it
// lives, executes the program again at once as a small keeper: /proc/self/exe, with the
// keeper's entry in its arguments, which a function of this file runs before anything else of
// the program (its constructors, `main`) and which never returns into it. So a keeper's own
// memory is a few MB whatever the size of the process that started it.
//
// The entry's arguments are the mark `kKeeperMark` as the program's name, the numbers of the
// descriptors the keeper inherits ("lifeline,report,folder,input,output,errors,loan", -1 for
// none), then the child's program and its arguments: a process list shows what each keeper
// keeps.
//
// Before it executes, the forked copy leads a process group of its own (as this process also
// makes it, so that no signal to this process's group reaches it even before it runs), and
// keeps only the descriptors of its plan. The forked copy keeps the child itself, as it was
// prepared to, where the program cannot be executed again: where /proc/self/exe is not this
// program's own file (a start through the dynamic loader or under valgrind, see
// own_program.hpp; decided once, before the first fork), or where the execution fails (no /proc,
// say). So does every keeper of a sanitizer build, whose runtime registers every global of this
// large program before anything of it runs, at a cost (about a second and tens of MB a keeper)
// that the copy does not have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process/child_keeper.hpp"

namespace platform {

// The program name that marks a keeper's entry.
inline constexpr std::string_view kKeeperMark = "zarvek keeper";

// What the forked copy executes, prepared before the fork.
class KeeperLaunch {
 public:
  // `argv` is the child's program and arguments, ending with a null pointer.
  KeeperLaunch(const KeeperPlan& plan, const std::vector<char*>& argv);
  KeeperLaunch(const KeeperLaunch&) = delete;
  KeeperLaunch& operator=(const KeeperLaunch&) = delete;

  // In the process just forked, with system calls alone: the keeper's start; never returns.
  [[noreturn]] void run(const KeeperPlan& plan) const noexcept;

 private:
  std::string mark_;
  bool anew_;  // whether `run` executes the program again
  std::string descriptors_;
  std::vector<char*> argv_;
};

}  // namespace platform
