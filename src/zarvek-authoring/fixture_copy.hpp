// A rule's fixture trees, for `rules test` and `rules conform`: looked through and copied into
// scratch folders. They are read through the rule's folder as a repository tree confined to that
// folder, so a link in them is followed only where it stays inside the rule's own folder and
// never round a loop: a file from outside the rule's folder is never read, and so never reaches
// a scratch folder or the programs run on it. Also the scratch folders themselves, made afresh
// where they were aimed, through no link.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/repository_tree.hpp"
#include "platform/io/scratch_folder.hpp"
#include "platform/io/write_place.hpp"

namespace zarvek_authoring {

// The error texts of a copy; each "{}" is the path concerned. An empty text leaves the system's
// error as it is.
struct CopyTexts {
  std::string_view cannot_list;    // the source folder cannot be listed
  std::string_view cannot_create;  // a target folder cannot be made
  std::string_view cannot_copy;    // a file cannot be copied
};

// The folder of a rule, as a tree whose links may lead nowhere but into that folder: where its
// fixtures are read from. `rule` is the rule's folder as the catalog's tree opened it.
std::expected<platform::RepositoryTree, platform::ChainedError> rule_fixtures_tree(
    const platform::RepositoryTree& rule);

// Looks at every entry of the folder `side` of `rule` ("fixtures/valid"), reading none: a link
// that leaves the tree, or leads to a folder that holds it, is an error before anything of the
// tree is copied. Otherwise whether it holds a file at any depth (a folder that cannot be
// opened or listed holds none).
std::expected<bool, platform::ChainedError> survey_fixture_tree(const platform::RepositoryTree& rule,
                                                                const std::filesystem::path& side);

// What copies copied.
struct CopiedFiles {
  std::vector<std::string> names;  // "{prefix}/{path}" of every file copied
  // One of them was reached through a symbolic link: what a program run on the copy says may
  // quote it, and the copy no longer tells.
  bool linked = false;
};

// Copies the folder `side` of `source` into the open scratch folder `target` (`target_path` in
// messages), entry by entry in name order; a link is copied as what it leads to, and what is
// written goes into private folders made below `target` without following any link, as files
// that nobody else may write to. Records every file
// copied in `copied`. A link that leaves the tree or leads to a folder that holds it ends the copy
// unread. A folder of the tree that is `target` or holds it is left out: the copy never copies
// itself.
std::expected<void, platform::ChainedError> copy_fixture_tree(
    const platform::RepositoryTree& source, const std::filesystem::path& side, const platform::FileDescriptor& target,
    const std::filesystem::path& target_path, std::string_view prefix, CopiedFiles& copied, const CopyTexts& texts);

// The scratch folder `name` of the kept place `parent`, made afresh, empty and private: whatever
// was there is removed first, links in it removed and never followed. `parent` is opened, and
// made when missing, as `open_kept_write_folder` does, judging each of its levels and refusing a
// link on the way below its aimed-at folder; a scratch folder that is there is judged the same
// way before anything of it is removed, and one that cannot be emptied is
// "cannot empty `{scratch}`". The folder is the runner's alone while the programs run in it;
// made by root in a folder of another user, or in a folder shared with its group, it is handed
// over whole once the handle is dropped and the programs started with its loan have ended, on
// every ending of the command (`platform::ScratchFolder`).
std::expected<platform::ScratchFolder, platform::ChainedError> fresh_scratch(const platform::KeptPlace& parent,
                                                                             std::string_view name);

}  // namespace zarvek_authoring
