// The program that the system executed against this program's code, and the words of the
// command line that started it.
#include "platform/process/own_program.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/process/child_process.hpp"
#include "platform/text/lines.hpp"

namespace platform {

namespace {

// The arguments that this program got, as its `main` gets them (through the loader, without the
// loader's own words): the C library hands them to the program's constructors before `main`
// runs, and they are noted once there and never changed. Plain values, so that no initialisation
// of this file can run after the noting and undo it.
struct ProgramArguments {
  int count = 0;
  const char* const* words = nullptr;
};
ProgramArguments program_arguments;

[[gnu::constructor]] void note_program_arguments(int argc, char** argv, char** /*envp*/) {
  if (argc > 0 && argv != nullptr) program_arguments = {argc, argv};
}

// The whole text of a file of /proc, which tells no size before it is read.
std::expected<std::string, std::error_code> proc_text(const char* path) {
  const int opened = open_retrying(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
  if (opened < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  const FileDescriptor fd(opened);
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const auto got = read_some(fd, buffer);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return text;
    text.append(buffer.data(), *got);
  }
}

// Whether two `stat` answers are of one file.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<std::pair<std::uintptr_t, std::uintptr_t>> executed_code_range(std::string_view stat) {
  // The name, the second field, may hold blanks and parentheses; no field after it holds either,
  // so the last ")" ends it. The fields after it start with the third, the state.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view fields = stat.substr(close + 1);
  std::array<std::uintptr_t, 2> code{};
  for (int field = 3; field <= 27; ++field) {
    const std::size_t start = fields.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(start);
    const std::size_t end = std::min(fields.find_first_of(" \n"), fields.size());
    if (field >= 26) {
      std::uintptr_t& value = code[static_cast<std::size_t>(field - 26)];
      const auto [stop, error] = std::from_chars(fields.data(), fields.data() + end, value);
      if (error != std::errc() || stop != fields.data() + end) return std::nullopt;
    }
    fields.remove_prefix(end);
  }
  if (code[0] >= code[1]) return std::nullopt;
  return std::pair{code[0], code[1]};
}

std::optional<std::vector<std::string>> restart_words(std::string_view command_line,
                                                      std::span<const char* const> arguments,
                                                      const std::string& executed, const std::string& working_folder) {
  // each word of the command line ends with a NUL
  const std::vector<std::string> words = split_ended(command_line, '\0');
  if (arguments.empty() || words.size() < arguments.size()) return std::nullopt;
  // The program's own word stands where its arguments begin: the loader drops its own words,
  // and may give the program another name (`--argv0`), but passes the arguments as they are.
  const std::size_t program = words.size() - arguments.size();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == nullptr || words[program + i] != arguments[i]) return std::nullopt;
  }
  std::vector<std::string> started{executed};
  if (program == 0) return started;
  started.insert(started.end(), words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(program));
  // The child starts in another folder: a relative path is made whole, its bytes as they are.
  const std::string_view file = words[program];
  if (file.starts_with('/') || file.find('/') == std::string_view::npos) {
    started.emplace_back(file);
  } else {
    started.push_back(working_folder + (working_folder.ends_with('/') ? "" : "/") + std::string(file));
  }
  return started;
}

bool proc_exe_is_file_of(const void* code) {
  const auto stat_text = proc_text("/proc/self/stat");
  if (!stat_text) return false;
  const auto range = executed_code_range(*stat_text);
  const auto address = reinterpret_cast<std::uintptr_t>(code);
  if (!range || address < range->first || address >= range->second) return false;
  struct stat resolved {};
  if (::stat("/proc/self/exe", &resolved) != 0) return false;
  const FileDescriptor held(open_retrying(AT_FDCWD, "/proc/self/exe", O_PATH | O_CLOEXEC));
  struct stat opened {};
  return held.valid() && ::fstat(held.get(), &opened) == 0 && same_file(resolved, opened);
}

std::expected<std::vector<std::string>, std::error_code> own_program_words(const void* code) {
  std::error_code error;
  const std::string executed = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error);
  if (proc_exe_is_file_of(code)) return std::vector<std::string>{executed};
  const auto command_line = proc_text("/proc/self/cmdline");
  if (!command_line) return std::unexpected(command_line.error());
  const std::string working_folder = std::filesystem::current_path(error);
  if (error) return std::unexpected(error);
  const ProgramArguments arguments = program_arguments;
  auto words = restart_words(*command_line,
                             std::span<const char* const>(arguments.words, static_cast<std::size_t>(arguments.count)),
                             executed, working_folder);
  if (!words) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  return std::move(*words);
}

}  // namespace platform
