// The ignore files in force in one folder of a walk: ".ignore" files, and inside a git
// repository ".gitignore" files, the repository's exclude file and the user's global excludes
// file. A folder's stack is its parent's plus the folder's own files; a folder that holds
// ".git" starts a new repository, above which git's files no longer apply.
//
// Precedence, strongest first: ".ignore" files from the deepest folder up, then ".gitignore"
// files from the deepest folder up to the repository root, then the exclude file, then the
// global file; the first list with a verdict for a path decides. Each list sees the path
// relative to its own folder.
//
// Ownership: stacks share their lists; a stack is immutable once made and may be read from many
// threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/glob/ignore_list.hpp"

namespace platform::walk {

// One list and where its folder lies relative to the walk's root.
struct IgnoreLayer {
  // Dropping a long chain of layers unlinks it in a loop, not by recursion.
  ~IgnoreLayer();

  std::shared_ptr<const glob::IgnoreList> list;
  // For a folder above the walk's root: the root's path relative to that folder; else empty.
  std::string prefix;
  // For a folder at or below the root: the length of its path relative to the root plus the
  // separator after it (0 for the root itself).
  std::size_t skip = 0;
  mutable std::shared_ptr<const IgnoreLayer> weaker;
};

class IgnoreStack {
 public:
  // Whether the entry at `path` (relative to the walk's root) is ignored.
  bool is_ignored(std::string_view path, bool is_dir) const;

  // The stack of a folder below this one: `relative` is its path relative to the walk's root
  // ("" for the root), the texts are its ".ignore" and ".gitignore" files when it has them,
  // and `repository` says it holds ".git" (then `exclude_text` is its exclude file).
  struct FolderFiles {
    std::optional<std::string> ignore_text;
    std::optional<std::string> gitignore_text;
    bool repository = false;
    std::optional<std::string> exclude_text;
  };
  IgnoreStack below(std::string_view relative, std::string_view prefix, const FolderFiles& files,
                    const std::shared_ptr<const glob::IgnoreList>& global) const;

  bool empty() const { return !ignore_files_ && !git_files_; }

 private:
  std::shared_ptr<const IgnoreLayer> ignore_files_;  // deepest first
  std::shared_ptr<const IgnoreLayer> git_files_;     // deepest first, ending with exclude and global
  bool in_repository_ = false;
};

// The list of an ignore file's text: lines split at "\n" with a "\r" before it dropped, a
// byte-order mark at the start dropped; lines that do not read are left out.
std::shared_ptr<const glob::IgnoreList> ignore_list_of_text(std::string_view text);

}  // namespace platform::walk
