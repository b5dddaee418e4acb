// Writing the files of an export, and the errors that name a file or an option.
#include "zarvek-authoring/export_files.hpp"

#include <fmt/format.h>

#include "platform/io/folder_at.hpp"
#include "platform/io/hand_over.hpp"
#include "platform/io/repository_tree.hpp"
#include "platform/io/write_place.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_authoring {

namespace {

using platform::reader::shown_path;

// Opens folders, reads files and replaces them, and turns each failure into an error that names
// the path concerned. A command that rewrites a file passes the same `FileInPlace` to `read_back`
// and then to `replace_in_place`; both reach the folder through `open_folder_of`, the first
// without creating it, the second creating it when missing. Folders opened for writing pass
// through `opened_for_writes`, so their refusals read alike, while `read_back` sorts its own
// failures into those that refuse the file outright and those that its caller receives as a value.
std::string cannot_read(const std::filesystem::path& path) { return fmt::format("cannot read `{}`", shown_path(path)); }

std::expected<std::string, platform::ChainedError> utf8_text(std::string bytes, const std::filesystem::path& path) {
  if (!platform::is_valid_utf8(bytes)) {
    return std::unexpected(platform::ChainedError("the file is not valid UTF-8").wrap(cannot_read(path)));
  }
  return bytes;
}

}  // namespace

platform::ChainedError file_error(const std::filesystem::path& path, std::string_view message) {
  return platform::ChainedError(fmt::format("`{}` {}", shown_path(path), message));
}

platform::ChainedError missing_output_error(zarvek_project::ExportFormat format) {
  return platform::ChainedError(fmt::format("--format {} needs --output", name_of(format)));
}

platform::ChainedError cannot_create_error(const std::filesystem::path& folder, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(fmt::format("cannot create `{}`", shown_path(folder)));
}

platform::ChainedError cannot_read_error(const std::filesystem::path& path, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(cannot_read(path));
}

platform::ChainedError cannot_write_error(const std::filesystem::path& path, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(fmt::format("cannot write `{}`", shown_path(path)));
}

std::expected<std::string, platform::ChainedError> read_text_file(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  // A bare name such as `notes.md` has an empty parent path, so "." is opened in its place; the
  // second argument keeps the folder as the user's path gave it.
  auto tree = platform::RepositoryTree::open_in_repository(folder.empty() ? "." : folder, folder);
  if (!tree) return std::unexpected(cannot_read_error(path, tree.error()));
  auto file = tree->read(path.filename());
  if (!file) return std::unexpected(file.error().chained("cannot read `{}`"));
  return utf8_text(std::move(file->bytes), path);
}

// Returned without outer context: `opened_for_writes` wraps it in the folder it wanted, while
// `read_back` hands it on as it is.
platform::ChainedError symbolic_link_error(const std::filesystem::path& link) {
  return platform::ChainedError(
      fmt::format("`{}` is a symbolic link: no file is written through it", shown_path(link)));
}

namespace {

// Sorts a failed opening from the most specific cause to the least: a folder passed over, a link,
// a refusal to this process, then the bare system error. The bare code comes last because it would
// hide which of the others applied.
std::expected<platform::FileDescriptor, platform::ChainedError> opened_for_writes(
    std::expected<platform::OpenedFolder, platform::PlaceError> opened, const std::filesystem::path& folder) {
  if (opened) return std::move(opened->fd);
  const platform::PlaceError& error = opened.error();
  // a folder on the way that is there, passed over or refusing us, is not one that could not be made
  if (error.passed_over != platform::PassedOver::No) {
    return std::unexpected(
        platform::passed_over_error(error.passed_over).wrap(fmt::format("cannot use `{}`", shown_path(folder))));
  }
  // Two paths are named: the outer text gives the folder that was wanted, the inner one the link
  // met on the way to it.
  if (error.is_link()) {
    return std::unexpected(symbolic_link_error(error.at).wrap(fmt::format("cannot create `{}`", shown_path(folder))));
  }
  // The verb comes from the refusal itself, so this one branch gives both "cannot use" and "cannot
  // create".
  if (error.shut) {
    return std::unexpected(
        platform::shut_out_error(error).wrap(fmt::format("{} `{}`", error.shut->cannot(), shown_path(folder))));
  }
  return std::unexpected(cannot_create_error(folder, error.code));
}

}  // namespace

std::expected<platform::FileDescriptor, platform::ChainedError> open_write_folder(const platform::WritePlace& place,
                                                                                  bool create) {
  return opened_for_writes(platform::open_place(place, create), place.path());
}

std::expected<platform::FileDescriptor, platform::ChainedError> open_kept_write_folder(const platform::KeptPlace& place,
                                                                                       bool create) {
  return opened_for_writes(platform::open_kept_place(place, create), place.place.path());
}

std::expected<platform::FileDescriptor, platform::ChainedError> open_scratch_folder_below(
    const platform::FileDescriptor& base, const std::filesystem::path& base_path, const std::filesystem::path& below) {
  // There is no `create` choice here: the folder is made whenever it is missing. The joined path
  // serves the messages.
  return opened_for_writes(platform::open_place_below(base, base_path, below, true, platform::kPrivateFolderMode),
                           base_path / below);
}

FileInPlace file_in_place(const std::filesystem::path& path) {
  // A path without a last name, such as `docs/`, becomes the folder `docs/` with the name ".";
  // `docs/notes.md` becomes the folder `docs` with the name `notes.md`. `kept_by` and `carried`
  // keep their defaults, so a caller that needs them sets them afterwards.
  if (!path.has_filename()) return FileInPlace{{path, {}}, ".", path};
  return FileInPlace{{path.parent_path(), {}}, path.filename().string(), path};
}

namespace {

// The folder of the file, made when missing with `create`: as a kept place when it is one.
std::expected<platform::OpenedFolder, platform::PlaceError> open_folder_of(const FileInPlace& file, bool create) {
  if (!file.kept_by) return platform::open_place(file.place, create);
  return platform::open_kept_place({file.place, *file.kept_by, platform::kReadableFolderMode}, create);
}

// The bytes of the file in its open folder, a link not followed; a carried file that the heir
// of its folder may not read is EACCES, unread.
std::expected<std::string, std::error_code> read_file_of(const platform::OpenedFolder& folder,
                                                         const FileInPlace& file) {
  if (!file.carried) return platform::read_whole_file_at(folder.fd.get(), file.name);
  // The owner is judged and the bytes are read through the same held file, so both answers concern
  // one file even if its name is given to another meanwhile. The check must stay before `open`.
  auto held = platform::HeldFile::hold(folder.fd.get(), file.name.c_str(), false);
  if (!held) return std::unexpected(held.error());
  if (!platform::heir_may_read(folder.fd.get(), held->owner())) {
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  }
  auto opened = held->open();
  if (!opened) return std::unexpected(opened.error());
  return opened->read_all();
}

// Why a carried file was not read: whose it is, and to whom its new text would have gone.
platform::ChainedError unreadable_for_heir(const platform::OpenedFolder& folder, const FileInPlace& file) {
  // Held a second time because `read_file_of` passes back only an error code. If the file or the
  // heir can no longer be determined, the plain "permission denied" text stands in.
  const auto held = platform::HeldFile::hold(folder.fd.get(), file.name.c_str(), false);
  const auto heir = platform::heir_of(folder.fd.get());
  if (!held || !heir) {
    return cannot_read_error(file.path, std::make_error_code(std::errc::permission_denied));
  }
  const platform::Ownership owner = held->owner();
  // The mask keeps the permission and special bits and drops the file type: a mode of 0100600 is
  // shown as 0600.
  return platform::ChainedError(fmt::format("`{}` belongs to {} and {}, and its mode {:04o} does not let {}, who gets "
                                            "the file written in its place, read it",
                                            shown_path(file.path), platform::owner_text(owner.user),
                                            platform::group_text(owner.group), owner.mode & 07777,
                                            platform::owner_text(heir->owner)))
      .wrap(cannot_read(file.path));
}

}  // namespace

// The result has two levels. An outer error means that the command must not go on to write the
// file; an inner one says only that there was no text to read, as when the file is missing, and
// leaves the decision to the caller.
std::expected<ReadBack, platform::ChainedError> read_back(const FileInPlace& file, std::string_view refused_as) {
  const std::filesystem::path& path = file.path;
  auto folder = open_folder_of(file, false);
  if (!folder && folder.error().passed_over != platform::PassedOver::No) {
    return std::unexpected(platform::passed_over_error(folder.error().passed_over)
                               .wrap(fmt::format("{} `{}`", refused_as, shown_path(path))));
  }
  if (!folder && folder.error().is_link()) return std::unexpected(symbolic_link_error(folder.error().at));
  if (!folder && folder.error().shut) {
    return std::unexpected(platform::shut_out_error(folder.error()).wrap(cannot_read(path)));
  }
  // Must follow the three checks above: here a failure becomes an inner error, and a link or a
  // refused folder would then look like a missing file.
  if (!folder) return ReadBack(std::unexpected(cannot_read_error(path, folder.error().code)));
  auto bytes = read_file_of(*folder, file);
  // This code is how a link at the file's own name shows itself, since the name is opened without
  // following links.
  if (!bytes && bytes.error() == std::errc::too_many_symbolic_link_levels) {
    return std::unexpected(symbolic_link_error(path));
  }
  if (!bytes && bytes.error() == std::errc::permission_denied && file.carried) {
    return ReadBack(std::unexpected(unreadable_for_heir(*folder, file)));
  }
  if (!bytes) return ReadBack(std::unexpected(cannot_read_error(path, bytes.error())));
  // The whole result becomes the inner value, so bytes that are not UTF-8 are an inner error too,
  // not an outer one.
  return utf8_text(std::move(*bytes), path);
}

std::expected<void, platform::ChainedError> replace_in_place(const FileInPlace& file, std::string_view text) {
  // The folder is opened anew rather than kept from `read_back`, so its links and levels are
  // judged again at the time of writing.
  auto folder = opened_for_writes(open_folder_of(file, true), file.place.path());
  if (!folder) return std::unexpected(folder.error());
  auto written = file.kept_by ? platform::replace_kept_file_at(*folder, file.name, text)
                              : platform::replace_file_at(*folder, file.name, text);
  if (!written) {
    return std::unexpected(cannot_write_error(file.path, written.error()));
  }
  return {};
}

std::expected<void, platform::ChainedError> write_export_files(const std::filesystem::path& output,
                                                               const std::vector<ExportFile>& files) {
  // The output folder is reached as its path says (the user named it); below it no link is
  // followed, so a link planted among the files can neither receive a write nor lead one out.
  if (auto made = open_write_folder({output, {}}, true); !made) return std::unexpected(made.error());
  // The output folder was made before this loop, so it exists even when the list is empty.
  for (const ExportFile& file : files) {
    const std::filesystem::path relative(file.path);
    // For `a/b.md` under `out`, `out` is the aimed-at folder and `a` the part below it, where
    // links are refused. A file without a folder leaves that part empty and lands in `out` itself.
    auto folder = open_write_folder({output, relative.parent_path()}, true);
    if (!folder) return std::unexpected(folder.error());
    if (auto written = platform::replace_file_at(*folder, relative.filename().string(), file.text); !written) {
      return std::unexpected(cannot_write_error(output / relative, written.error()));
    }
  }
  return {};
}

}  // namespace zarvek_authoring
