// Writing the files of an export, and the errors that name a file or an option.
#include "zarvek-authoring/export_files.hpp"

#include <fmt/format.h>

#include "platform/io/folder_at.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_authoring {

namespace {

using platform::reader::shown_path;

std::string cannot_read(const std::filesystem::path& path) { return fmt::format("cannot read `{}`", shown_path(path)); }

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

platform::ChainedError cannot_write_error(const std::filesystem::path& path, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(fmt::format("cannot write `{}`", shown_path(path)));
}

std::expected<std::string, platform::ChainedError> read_text_file(const std::filesystem::path& path) {
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected(platform::ChainedError(bytes.error().message()).wrap(cannot_read(path)));
  if (!platform::is_valid_utf8(*bytes)) {
    return std::unexpected(platform::ChainedError("the file is not valid UTF-8").wrap(cannot_read(path)));
  }
  return std::move(*bytes);
}

std::expected<void, platform::ChainedError> create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(cannot_create_error(folder, error));
  return {};
}

std::expected<void, platform::ChainedError> write_export_files(const std::filesystem::path& output,
                                                               const std::vector<ExportFile>& files) {
  // The output folder is reached as its path says (the user named it); below it no link is
  // followed, so a link planted among the files can neither receive a write nor lead one out.
  if (auto created = create_folders(output); !created) return created;
  auto root = platform::open_folder(output);
  if (!root) return std::unexpected(cannot_create_error(output, root.error()));
  for (const ExportFile& file : files) {
    const std::filesystem::path relative(file.path);
    const std::filesystem::path below = relative.parent_path();
    const std::filesystem::path path = output / relative;
    auto folder = platform::open_folder_below(*root, below, true);
    if (!folder) {
      if (folder.error().code != std::errc::too_many_symbolic_link_levels) {
        return std::unexpected(cannot_create_error(path.parent_path(), folder.error().code));
      }
      std::filesystem::path link = output;
      auto part = below.begin();
      for (std::size_t i = 0; i <= folder.error().opened; ++i) link /= *part++;
      return std::unexpected(
          platform::ChainedError(
              fmt::format("`{}` is a symbolic link: no file is written through it", shown_path(link)))
              .wrap(fmt::format("cannot create `{}`", shown_path(path.parent_path()))));
    }
    if (auto written = platform::replace_file_at(folder->fd, relative.filename().string(), file.text); !written) {
      return std::unexpected(cannot_write_error(path, written.error()));
    }
  }
  return {};
}

}  // namespace zarvek_authoring
