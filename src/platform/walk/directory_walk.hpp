// The parallel directory walker: lists a folder tree on several threads of its own, leaving out
// what ignore files ignore (see ignore_stack.hpp), never following a symbolic link below the
// walked folder, and hands every entry to a visitor of the thread that found it.
//
// The walk is iterative (folders wait in per-thread queues, idle threads steal work), so depth
// is bounded by nothing but the file system; every folder is opened relative to the open folder
// that holds it, with no-follow flags, so a long path or a link swapped in during the walk
// cannot redirect it. Entries arrive in no fixed order.
//
// Thread safety: each visitor is used by one thread only; `finish` runs on that thread once it
// has no more work. `walk_directory` returns after every thread has finished.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/io/search_trust.hpp"

namespace platform::walk {

enum class EntryType { Folder, File, Symlink, Other };

struct WalkEntry {
  std::string_view path;  // the walked folder joined with the names below it
  std::string_view name;  // the last component (the whole path for the walked folder)
  std::size_t depth = 0;  // 0 for the walked folder
  EntryType type = EntryType::Other;
  // The open folder that holds the entry, to open it relative to (valid during the visit);
  // AT_FDCWD for the walked folder.
  int folder_fd = -1;
};

struct WalkError {
  std::string path;
  std::error_code error;
};

enum class WalkAction {
  Continue,
  Skip,  // for a folder: do not descend into it; for anything else the same as Continue
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  virtual WalkAction visit(const WalkEntry& entry) = 0;
  // A folder or ignore file that could not be read (the walk goes on without it).
  virtual void error(const WalkError& error) = 0;
  // Called once on the visitor's thread after its last visit.
  virtual void finish() {}
};

struct WalkOptions {
  // 0: the available processors, at most 12.
  std::size_t threads = 0;
  // ".ignore" and ".gitignore" files, the repository's exclude file and the global excludes
  // file, also those of the folders above the walked folder.
  bool ignore_files = true;
  // Which ignore files and ".git"s of the folders above the walked folder count: those that
  // this trust admits, the walked folder being the tree (see search_trust.hpp), so that another
  // user's ".ignore" or ".git" in a shared folder above the project neither hides its files nor
  // makes that folder a repository. The walked folder's own and those below it always count.
  SearchTrust ancestors;
};

// The thread count a walk uses for `requested` (see WalkOptions::threads).
std::size_t walk_thread_count(std::size_t requested);

// Walks `root` (a link given as the root is followed). The walked folder itself is visited
// first, at depth 0; when it is not a folder, it is the only entry.
void walk_directory(const std::string& root, const WalkOptions& options,
                    const std::function<std::unique_ptr<WalkVisitor>()>& make_visitor);

}  // namespace platform::walk
