// Copies of a rule's fixture trees into scratch folders, for `rules test` and `rules conform`.
// Links are followed only where they stay inside the rule's own folder, and never round a loop:
// a fixture tree that links anywhere else is refused before anything is copied, so no file from
// outside the catalog reaches a scratch folder or the programs run on it. Also the removal of a
// scratch folder, which refuses any target outside its scratch root.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"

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

// Copies `source` into `target` (made with its ancestors), folder by folder in listing order;
// a link is copied as what it points to. Appends "{prefix}/{path}" of every file copied to
// `copied` when it is given. Call `check_fixture_links` first.
std::expected<void, platform::ChainedError> copy_fixture_tree(const std::filesystem::path& source,
                                                              const std::filesystem::path& target,
                                                              std::string_view prefix, std::vector<std::string>* copied,
                                                              const CopyTexts& texts);

// Removes `target` with everything below it when it lies under `scratch_root` (compared after
// resolving the root and the target's parent folder). A missing target is nothing to do.
std::expected<void, std::error_code> remove_scratch(const std::filesystem::path& scratch_root,
                                                    const std::filesystem::path& target);

}  // namespace zarvek_authoring
