// The posix_spawn file actions and attributes of a child program.
#include "platform/process/spawn_setup.hpp"

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

// posix_spawn's helpers report errors as return values.
std::error_code spawn_error(int code) { return {code, std::system_category()}; }

}  // namespace

// A constructor cannot return an error, so each result is kept: `prepare` refuses to go on after a
// failure, and the destructor destroys only what was initialised.
SpawnSetup::SpawnSetup() {
  actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
  attributes_ok_ = posix_spawnattr_init(&attributes_) == 0;
}

SpawnSetup::~SpawnSetup() {
  if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
  if (attributes_ok_) posix_spawnattr_destroy(&attributes_);
}

std::error_code SpawnSetup::prepare(const ChildLayout& layout) {
  if (!actions_ok_ || !attributes_ok_) return std::make_error_code(std::errc::not_enough_memory);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (int rc = posix_spawnattr_setsigdefault(&attributes_, &all)) return spawn_error(rc);
  if (int rc = posix_spawnattr_setsigmask(&attributes_, &none)) return spawn_error(rc);
  if (int rc = posix_spawnattr_setpgroup(&attributes_, 0)) return spawn_error(rc);
  // The setters above only store their values; a spawn applies them because these flags are set.
  // Group 0 means the child's own process id becomes its group id.
  if (int rc = posix_spawnattr_setflags(&attributes_,
                                        POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP)) {
    return spawn_error(rc);
  }
  // File actions run in the order they are added, so the folder change must come first: with
  // `folder` 0 and `input` 5, duplicating 5 onto 0 earlier would replace the folder's descriptor.
  if (layout.folder >= 0) {
    if (int rc = posix_spawn_file_actions_addfchdir_np(&actions_, layout.folder)) return spawn_error(rc);
  }
  const int ends[] = {layout.input, layout.output, layout.errors};
  const int streams[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  for (int i = 0; i < 3; ++i) {
    if (ends[i] < 0) continue;
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, ends[i], streams[i])) return spawn_error(rc);
  }
  return {};
}

}  // namespace platform
