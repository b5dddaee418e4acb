// A scratch folder: a folder that the program makes afresh for programs to run in (git and the
// judge of `rules test`, the child `zarvek lint` of `rules conform`), held by one owner for its
// whole life: made private, lent to the programs run in it, and handed over once, on every
// ending of this process.
//
// Made private: the folder is this process's user's alone (0700, set-group-id where the folder
// that holds it is), whatever that folder gives its group and whatever the umask, and so is what
// the program makes in it (no heir is found in it, see hand_over.hpp). Nobody else can put
// anything in it or change what is there until every program run in it has ended: root's git
// never reads a `.git` or a configuration that another user could have written, and `git init`
// finds no link to follow.
//
// Lent: a program started in it carries the folder's loan (`ChildCommand::loan`), which the
// program's keeper holds until the program and everything it started have ended.
//
// Handed over: where the folder has an heir (`scratch_heir_of`), its whole tree goes to the heir
// (`hand_over_tree`) once this process is done with it (the handle dropped, or this process
// ended by any means, SIGKILL included) and no keeper holds its loan. The folder's own keeper
// does it: a process forked when the folder is made, in a process group of its own and deaf to
// the signals that end or stop `zarvek`, that makes the folder itself (so that no ending leaves
// it made and unheld), passes it to this process and waits until nobody holds the loan.
// Dropping the handle waits for the hand-over, `kHandOverWait` at the most; so does a SIGINT,
// SIGTERM or SIGHUP that ends this process, `kHandOverOnEnding` at the most, once the children
// have ended (ending_signals.hpp). A folder without an
// heir (the runner's own, in a folder that no group shares) has no keeper and stays as it is.
//
// Thread safety: one handle is used by one thread at a time (it may move between threads). The
// keeper is forked from a process that may have threads: it makes system calls alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/file_descriptor.hpp"
#include "platform/io/search_trust.hpp"
#include "platform/io/write_place.hpp"
#include "platform/process/ending_signals.hpp"
#include "platform/tree_hand_over.hpp"

namespace platform {

// To whom the tree of a scratch folder made in the open folder `holder` goes at its end: to
// `holder`'s owner, with its group, when this process runs as root and `holder` belongs to
// another user; where `holder` is shared with its group (`Ownership::shared_with_group`), with
// the group's access too, also for a runner that is not root (who keeps it); else none.
std::optional<Heir> scratch_heir_of(int holder);

// How long dropping a scratch folder waits for its keeper to have handed it over. A keeper that
// takes longer (a tree too large, a file system that does not answer) is left to finish alone.
inline constexpr std::chrono::milliseconds kHandOverWait{30000};

// Why a scratch folder was not made afresh: what stood in its place could not be emptied
// (`emptying`: a level passed over, a folder that shut this process out, or the system's error,
// `place.at` naming where), or the folder could not be made (`place.code`, as `make` fails).
struct ScratchError {
  bool emptying = false;
  PlaceError place;
};

class ScratchFolder {
 public:
  // The folder `name` of the open folder `holder` (a level of a kept place, whose path is
  // `holder_path`), made afresh: whatever stands there is judged as a level of the kept place is
  // by `trust` before anything of it is removed, then removed, links in it removed and never
  // followed; then made as `make` makes it.
  static std::expected<ScratchFolder, ScratchError> make_afresh(const FileDescriptor& holder,
                                                                const std::filesystem::path& holder_path,
                                                                std::string_view name, const SearchTrust& trust);

  // Makes the folder `name` (no "/") in the open folder `holder`, private, and starts its keeper
  // when it has an heir. Fails with EEXIST when anything of that name is there already (the
  // folder opened is one made here, never one that another process put in its place), with the
  // system's error, and with a `KeeperStartError` when the keeper ends or tells nothing within
  // `kKeeperStartLimit` (it is then killed).
  static std::expected<ScratchFolder, std::error_code> make(const FileDescriptor& holder, std::string_view name);

  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&& other) noexcept;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { end(); }

  const FileDescriptor& fd() const { return fd_; }
  // What a program started in it carries (`ChildCommand::loan`); none where nothing is handed
  // over.
  const FileDescriptor* loan() const { return loan_.valid() ? &loan_ : nullptr; }
  const std::optional<Heir>& heir() const { return heir_; }

 private:
  ScratchFolder() = default;
  // Lets go of the folder and its loan, and waits for the keeper to have handed it over.
  void end() noexcept;

  FileDescriptor fd_;
  FileDescriptor loan_;  // this process's end of the line the keeper waits on
  pid_t keeper_ = -1;
  std::ptrdiff_t slot_ = -1;  // where the handler of the ending signals finds the keeper
  std::optional<HandleEndingSignals> signals_;
  std::optional<Heir> heir_;
};

}  // namespace platform
