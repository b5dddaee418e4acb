// The files that `rules export` writes and the errors it reports about files and options.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/write_place.hpp"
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

// "cannot create `{folder}`", "cannot read `{path}`" and "cannot write `{path}`", wrapping the
// system's error.
platform::ChainedError cannot_create_error(const std::filesystem::path& folder, const std::error_code& error);
platform::ChainedError cannot_read_error(const std::filesystem::path& path, const std::error_code& error);
platform::ChainedError cannot_write_error(const std::filesystem::path& path, const std::error_code& error);

// The whole file at `path`, a path the user gave to a file that a repository ships (the agents
// file), as UTF-8 text. Its folder is the user's, as the path names it; the file itself, when
// it is a symbolic link, is followed only into the repository that holds that folder and never
// into a `.git` folder, else refused unread. "cannot read `{path}`", wrapping the system's error
// or saying that the bytes are not UTF-8.
std::expected<std::string, platform::ChainedError> read_text_file(const std::filesystem::path& path);

// "`{link}` is a symbolic link: no file is written through it".
platform::ChainedError symbolic_link_error(const std::filesystem::path& link);

// Opens the folder of `place`, made when missing with `create`. A component below its aimed-at
// folder that is a symbolic link is refused ("cannot create `{folder}`", naming the link), as
// its target may lie anywhere; a folder on the way that is there but refused this process is
// "cannot use `{folder}`" (or, when nothing could be made in it, "cannot create `{folder}`")
// around `platform::shut_out_error`, saying whose it is and why; other failures are
// "cannot create `{folder}`" with the system's error.
std::expected<platform::FileDescriptor, platform::ChainedError> open_write_folder(const platform::WritePlace& place,
                                                                                  bool create);

// The same for a place that the program keeps for itself, each level of it judged
// (platform::KeptPlace); a level passed over is "cannot use `{folder}`" around
// `platform::passed_over_error`, after the trust's warning.
std::expected<platform::FileDescriptor, platform::ChainedError> open_kept_write_folder(const platform::KeptPlace& place,
                                                                                       bool create);

// The folder `below` inside the open scratch folder `base`, whose path is `base_path`, made
// private when missing; errors as `open_write_folder` gives them.
std::expected<platform::FileDescriptor, platform::ChainedError> open_scratch_folder_below(
    const platform::FileDescriptor& base, const std::filesystem::path& base_path, const std::filesystem::path& below);

// A file that a command reads before it replaces it (the agents file, the rubric), so that it
// is neither read nor written through a symbolic link: its folder and its name there. A folder
// that the program keeps for itself (the rubric's default one) comes with the trust that judges
// its levels: it is read and written as a kept place, and the file as one of a kept folder.
//
// A file whose text is written again, all but the part that the command writes (the agents
// file), is `carried`: run as root in a folder of another user, to whom the new file goes, the
// text is read only from a file that they may read by its mode.
struct FileInPlace {
  platform::WritePlace place;
  std::string name;
  std::filesystem::path path;  // as messages show the file
  std::optional<platform::SearchTrust> kept_by = std::nullopt;
  bool carried = false;
};

// The file at `path`, a path the user gave: its folder is the aimed-at folder.
FileInPlace file_in_place(const std::filesystem::path& path);

// A file read back: its text as UTF-8, or why it could not be read ("cannot read `{path}`"
// with the system's error, a missing file or folder included, or saying that the bytes are not
// UTF-8).
using ReadBack = std::expected<std::string, platform::ChainedError>;

// Reads the file in its folder, opened as `open_write_folder` opens it, without following a
// link. A symbolic link at the file's place or on the way below its aimed-at folder is refused
// with `symbolic_link_error`: what it leads to is neither read nor, later, written. A kept
// folder passed over is "{refused_as} `{path}`" around `platform::passed_over_error`: what the
// command was to do with the file ("cannot read", or "cannot write" when it reads the file only
// to write it). A folder that refused this process is "cannot read `{path}`" around
// `platform::shut_out_error`. A carried file that the one to whom its new text goes may not read
// is "cannot read `{path}`" around "`{path}` belongs to {owner} and {group}, and its mode
// {mode} does not let {heir}, who gets the file written in its place, read it", unread.
std::expected<ReadBack, platform::ChainedError> read_back(const FileInPlace& file,
                                                          std::string_view refused_as = "cannot read");

// Replaces the file by a new one holding `text`, written beside it in its folder (made when
// missing) and renamed over it, with the permissions, owner and group of the file it replaces
// (`platform::replace_file_at`; in a kept folder, `platform::replace_kept_file_at`, the folder
// made readable by others but written by nobody else); "cannot write `{path}`" on failure.
std::expected<void, platform::ChainedError> replace_in_place(const FileInPlace& file, std::string_view text);

// Writes the files in order under `output`, creating the folders that hold them. Each file is
// written beside its place and renamed over it, so that a symbolic link standing there is
// replaced, not written through, and a file standing there keeps its permissions, owner and
// group; a folder below `output` that is a symbolic link is refused
// ("cannot create `{folder}`", naming the link), as its target may lie anywhere. No other file
// of the folder is touched. The first failure ends the writing; the files before it stay.
std::expected<void, platform::ChainedError> write_export_files(const std::filesystem::path& output,
                                                               const std::vector<ExportFile>& files);

}  // namespace zarvek_authoring
