// How a keeper starts its child program: the descriptors the child's folder and standard
// streams come from, and the posix_spawn file actions and attributes made of them. `zarvek`
// makes them before it forks a keeper; a keeper that was executed anew makes them again from
// the same descriptors, so that both start the child the same way.
#pragma once

#include <spawn.h>

#include <system_error>

namespace platform {

// The descriptors, in the keeper, that the child starts with; -1: none. The folder is changed
// into first (it may be one of the standard streams' numbers when this process was started with
// one of them closed), then each pipe end is duplicated onto its standard stream; every other
// standard stream is the keeper's own, as it inherited it.
struct ChildLayout {
  int folder = -1;
  int input = -1;
  int output = -1;
  int errors = -1;
};

// The file actions and attributes of one spawn, destroyed on every path out.
//
// The child starts with every signal at its default disposition and none blocked (an ignored
// SIGPIPE, say, would otherwise be inherited across exec), as the leader of a new process
// group, in the folder and with the streams of its layout.
class SpawnSetup {
 public:
  SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup();

  // Fills the actions and attributes for `layout`; the error of the first step that failed.
  std::error_code prepare(const ChildLayout& layout);

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actions_ok_ = false;
  bool attributes_ok_ = false;
};

}  // namespace platform
