// The files that `rules export` writes and the errors it reports about files and options.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-authoring/rules_args.hpp"

namespace zarvek_authoring {

// A file to write: its path under the output folder ("/"-separated) and its whole text.
struct ExportFile {
  std::string path;
  std::string text;
};

// "`{path}` {message}".
platform::ChainedError file_error(const std::filesystem::path& path, std::string_view message);

// "--format {format} needs --output".
platform::ChainedError missing_output_error(zarvek_project::ExportFormat format);

// "cannot create `{folder}`" and "cannot write `{path}`", wrapping the system's error.
platform::ChainedError cannot_create_error(const std::filesystem::path& folder, const std::error_code& error);
platform::ChainedError cannot_write_error(const std::filesystem::path& path, const std::error_code& error);

// The whole file as UTF-8 text; "cannot read `{path}`", wrapping the system's error or saying
// that the bytes are not UTF-8.
std::expected<std::string, platform::ChainedError> read_text_file(const std::filesystem::path& path);

// Creates the folder with every missing ancestor; "cannot create `{folder}`" on failure. An
// empty path is the working folder and needs nothing.
std::expected<void, platform::ChainedError> create_folders(const std::filesystem::path& folder);

// Writes the files in order under `output`, creating the folders that hold them. Each file is
// written beside its place and renamed over it, so that a symbolic link standing there is
// replaced, not written through; a folder below `output` that is a symbolic link is refused
// ("cannot create `{folder}`", naming the link), as its target may lie anywhere. No other file
// of the folder is touched. The first failure ends the writing; the files before it stay.
std::expected<void, platform::ChainedError> write_export_files(const std::filesystem::path& output,
                                                               const std::vector<ExportFile>& files);

}  // namespace zarvek_authoring
