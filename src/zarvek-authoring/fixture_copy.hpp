// Copies of a rule's fixture trees into scratch folders, for `rules test` and `rules conform`.
// Links are followed only where they stay inside the rule's own folder, and never round a loop:
// a fixture tree that links anywhere else is refused before anything is copied, so no file from
// outside the catalog reaches a scratch folder or the programs run on it. Also the scratch
// folders themselves, made afresh where they were aimed, through no link.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/write_place.hpp"

namespace zarvek_authoring {

// The error texts of a copy; each "{}" is the path concerned. An empty text leaves the system's
// error as it is.
struct CopyTexts {
  std::string_view cannot_list;    // the source folder cannot be listed
  std::string_view cannot_create;  // a target folder cannot be made
  std::string_view cannot_copy;    // a file cannot be copied
};

// Refuses a link below `tree` whose target lies outside `rule_folder`, and a link to a folder
// that holds it. A missing `tree` passes: the copy then reports it.
std::expected<void, platform::ChainedError> check_fixture_links(const std::filesystem::path& rule_folder,
                                                                const std::filesystem::path& tree);

// Copies `source` into the open folder `target` (`target_path` in messages), folder by folder in
// listing order; a link is copied as what it points to, and what is written goes into folders
// made below `target` without following any link. Appends "{prefix}/{path}" of every file
// copied to `copied` when it is given. Call `check_fixture_links` first.
std::expected<void, platform::ChainedError> copy_fixture_tree(const std::filesystem::path& source,
                                                              const platform::FileDescriptor& target,
                                                              const std::filesystem::path& target_path,
                                                              std::string_view prefix, std::vector<std::string>* copied,
                                                              const CopyTexts& texts);

// The scratch folder `name` of the folder `parent`, made afresh and empty: whatever was there
// is removed first, links in it removed and never followed. `parent` is made when missing as
// `open_write_folder` makes it, refusing a link on the way below its aimed-at folder; a scratch
// folder that cannot be emptied is "cannot empty `{scratch}`".
std::expected<platform::FileDescriptor, platform::ChainedError> fresh_scratch(const platform::WritePlace& parent,
                                                                              std::string_view name);

}  // namespace zarvek_authoring
