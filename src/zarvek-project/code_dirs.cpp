// Code directories from the configuration or detected level by level from marker files.
#include "zarvek-project/code_dirs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/thread/thread_start.hpp"

namespace zarvek_project {

namespace {

// Levels count from the root at 0, so folders at most two steps below it are examined.
// `detect_code_dirs` names no folders to go on with from level 2, so raising this number alone
// would not search deeper.
constexpr int kDeepestLevel = 2;
constexpr std::size_t kMaxThreads = 8;

// Folders left out as Python packages even when they hold an `__init__.py`. "src" stands here
// because `add_code_dirs` looks inside it for packages instead.
constexpr std::array<std::string_view, 8> kNotPackages{"src",     "test",     "tests",    "docs",
                                                       "scripts", "examples", "fixtures", "benchmarks"};

// Folders the search does not descend into. "src" is absent, so a marker file directly inside it
// is still found; names starting with a dot are ruled out separately in `detect_code_dirs`.
constexpr std::array<std::string_view, 20> kNotSearched{"env",         "venv",        "dist",         "build",
                                                        "target",      "vendor",      "docs",         "test",
                                                        "tests",       "__tests__",   "example",      "examples",
                                                        "fixtures",    "testdata",    "template",     "templates",
                                                        "third_party", "__pycache__", "node_modules", "site-packages"};

// One of `files` in a folder is enough to mark it for the ecosystem.
struct Marker {
  Ecosystem ecosystem;
  std::array<std::string_view, 3> files;  // empty names unused
};

constexpr std::array<Marker, 5> kMarkers{{
    {Ecosystem::Python, {"setup.py", "pyproject.toml", ""}},
    {Ecosystem::Js, {"package.json", "", ""}},
    {Ecosystem::Rust, {"Cargo.toml", "", ""}},
    {Ecosystem::Go, {"go.mod", "", ""}},
    {Ecosystem::Jvm, {"build.gradle.kts", "build.gradle", "pom.xml"}},
}};

template <typename Names>
bool contains(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The root is the empty string, and its children get no leading slash: `root / "/src"` would drop
// the root and name a folder at the top of the file system.
std::string child_path(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
}

// The text name and the debug name of each ecosystem, in declaration order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEcosystemNames{{
    {"python", "Python"},
    {"js", "Js"},
    {"rust", "Rust"},
    {"go", "Go"},
    {"jvm", "Jvm"},
}};

// Appends the code directories that one marked folder has for one ecosystem, as paths relative to
// the root. `entries.folders` holds no symbolic links, so a linked "src" or "pkg" is not matched,
// whereas the Jvm case asks the file system, which follows links.
void add_code_dirs(const CodeDirSearch& search, std::string_view folder, const FolderEntries& entries,
                   Ecosystem ecosystem, std::vector<CodeDir>& found) {
  const auto add = [&](std::string path) { found.push_back(CodeDir{std::move(path), ecosystem}); };
  switch (ecosystem) {
    case Ecosystem::Python: {
      std::vector<std::string> packages;
      find_python_packages(search.root, folder, entries.folders, packages);
      if (contains(entries.folders, "src")) {
        const std::string src = child_path(folder, "src");
        // A "src" that cannot be listed adds nothing, and the packages found beside it are kept.
        if (auto inside = list_code_dir_entries(search.root / src)) {
          find_python_packages(search.root, src, inside->folders, packages);
        }
      }
      for (auto& package : packages) add(std::move(package));
      break;
    }
    case Ecosystem::Js:
    case Ecosystem::Rust:
      if (contains(entries.folders, "src")) add(child_path(folder, "src"));
      break;
    case Ecosystem::Go:
      for (const auto name : {"internal", "pkg", "cmd"}) {
        if (contains(entries.folders, name)) add(child_path(folder, name));
      }
      break;
    case Ecosystem::Jvm:
      // These paths span several levels, so the folder's own listing cannot answer for them. With
      // the error code a missing path simply counts as no directory.
      for (const auto name : {"src/main/java", "src/main/kotlin", "src/main/scala"}) {
        std::error_code error;
        const std::string path = child_path(folder, name);
        if (std::filesystem::is_directory(search.root / path, error)) add(path);
      }
      break;
  }
}

// Examines the folders of one level in order, on the calling thread or on scoped threads that
// each take one consecutive chunk; the findings come back in folder order either way.
std::vector<FolderFindings> examine_level(const CodeDirSearch& search, const std::vector<std::string>& folders,
                                          std::size_t processors) {
  // A processor count of 0 is taken as 1, and there are never more threads than folders.
  const std::size_t threads = std::min({std::max<std::size_t>(processors, 1), folders.size(), kMaxThreads});
  // Sized up front so that threads fill separate elements without a lock and no element moves
  // while they run.
  std::vector<FolderFindings> findings(folders.size());
  const auto examine = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) findings[i] = detect_code_dirs(search, folders[i]);
  };
  if (threads < 2) {
    examine(0, folders.size());
    return findings;
  }
  // Rounded up so that the chunks cover every folder. Ten folders on 8 threads give chunks of 2,
  // so only five workers are started, at 0, 2, 4, 6 and 8.
  const std::size_t chunk = (folders.size() + threads - 1) / threads;
  {
    // Each thread writes only its own slice; a slice whose thread the system refuses to start is
    // examined on the calling thread. A thread that throws ends the process (std::terminate), as
    // a broken search must.
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (std::size_t begin = 0; begin < folders.size(); begin += chunk) {
      const std::size_t end = std::min(begin + chunk, folders.size());
      // The bounds are captured by value because the loop moves on while the worker runs;
      // `examine` may go by reference since it outlives the workers.
      auto worker = platform::start_thread([&examine, begin, end] { examine(begin, end); });
      if (worker) {
        workers.push_back(std::move(*worker));
      } else {
        examine(begin, end);
      }
    }
  }
  // The workers were joined when their vector left the block above, so every element is complete
  // here.
  return findings;
}

}  // namespace

std::string_view ecosystem_name(Ecosystem ecosystem) {
  // The enum value is the index, so the table must keep the order of the declaration.
  return kEcosystemNames[static_cast<std::size_t>(ecosystem)].first;
}

// Orders by path, then by ecosystem: a folder with both `package.json` and `Cargo.toml` gives
// "src" twice, Js before Rust.
bool code_dir_before(const CodeDir& a, const CodeDir& b) {
  if (a.path != b.path) return a.path < b.path;
  return static_cast<int>(a.ecosystem) < static_cast<int>(b.ecosystem);
}

std::string debug_code_dirs(std::span<const CodeDir> code_dirs) {
  std::string out = "[";
  for (const auto& dir : code_dirs) {
    // Anything longer than the opening bracket means an item was already written; an empty list
    // gives "[]".
    if (out.size() > 1) out += ", ";
    out += fmt::format("CodeDir {{ path: {}, ecosystem: {} }}", platform::reader::quoted(dir.path),
                       kEcosystemNames[static_cast<std::size_t>(dir.ecosystem)].second);
  }
  return out + "]";
}

// Splits a folder's entries into real directories and everything else, in the order the system
// returns them; none when the folder cannot be opened. A symbolic link lands in `files` whatever
// it leads to, so the search never descends through one and cannot loop, while a linked marker
// file still counts.
std::optional<FolderEntries> list_code_dir_entries(const std::filesystem::path& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return std::nullopt;
  FolderEntries entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !platform::is_valid_utf8(name)) continue;
    unsigned char type = entry->d_type;
    // Some file systems give no type with the entry. The link itself is looked at, not its target,
    // so links are sorted as above; an entry that cannot be examined is left out.
    if (type == DT_UNKNOWN) {
      struct stat status;
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    }
    (type == DT_DIR ? entries.folders : entries.files).emplace_back(name);
  }
  return entries;
}

// Appends those of `sub_folders` that directly hold an `__init__.py`. Packages nested inside them
// are not listed: "app" is reported, "app/models" is not.
void find_python_packages(const std::filesystem::path& root, std::string_view folder,
                          std::span<const std::string> sub_folders, std::vector<std::string>& packages) {
  for (const auto& name : sub_folders) {
    if (contains(kNotPackages, name)) continue;
    std::string path = child_path(folder, name);
    std::error_code error;
    if (std::filesystem::is_regular_file(root / path / "__init__.py", error)) packages.push_back(std::move(path));
  }
}

// Examines one folder: what its markers yield, and which sub-folders the next level should
// examine. An unreadable folder yields neither and raises no error. Several markers may match,
// each adding its own directories.
FolderFindings detect_code_dirs(const CodeDirSearch& search, std::string_view folder) {
  FolderFindings findings;
  const auto entries = list_code_dir_entries(folder.empty() ? search.root : search.root / folder);
  if (!entries) return findings;
  bool marked = false;
  for (const auto& marker : kMarkers) {
    const bool found = std::any_of(marker.files.begin(), marker.files.end(), [&](std::string_view name) {
      return !name.empty() && contains(entries->files, name);
    });
    if (!found) continue;
    marked = true;
    add_code_dirs(search, folder, *entries, marker.ecosystem, findings.code_dirs);
  }
  // The root is searched below even when it is marked, since projects may sit side by side in it.
  // At level 1 a marker ends the descent: "web" with a `package.json` stops there, while an
  // unmarked "services" leads on to "services/api".
  const bool deeper = search.level == 0 || (search.level == 1 && !marked);
  if (!deeper) return findings;
  for (const auto& name : entries->folders) {
    if (name.starts_with('.') || contains(kNotSearched, name)) continue;
    findings.next_folders.push_back(child_path(folder, name));
  }
  return findings;
}

// A configured table replaces detection entirely, even when it is empty. Its paths are taken as
// written, without checking that they exist, and keys that name no ecosystem are skipped.
std::vector<CodeDir> find_code_dirs(const zarvek_config::Config& config, const std::filesystem::path& root,
                                    std::size_t processors) {
  std::vector<CodeDir> found;
  if (config.code_dirs) {
    for (const auto& [key, paths] : *config.code_dirs) {
      const auto ecosystem = zarvek_catalog::ecosystem_from_name(key);
      if (!ecosystem) continue;
      for (const auto& path : paths) found.push_back(CodeDir{path, *ecosystem});
    }
  } else {
    std::vector<std::string> folders{""};
    for (int level = 0; level <= kDeepestLevel && !folders.empty(); ++level) {
      const CodeDirSearch search{root, level};
      std::vector<std::string> next;
      // Findings arrive in folder order, and the folders they name together form the next level;
      // the loop ends early once there are none.
      for (auto& findings : examine_level(search, folders, processors)) {
        std::move(findings.code_dirs.begin(), findings.code_dirs.end(), std::back_inserter(found));
        std::move(findings.next_folders.begin(), findings.next_folders.end(), std::back_inserter(next));
      }
      folders = std::move(next);
    }
  }
  // Makes the result independent of directory order. Duplicates stay: a path configured twice for
  // one ecosystem is returned twice.
  std::stable_sort(found.begin(), found.end(), code_dir_before);
  return found;
}

// The working folder's path below the root, joined with "/"; none when it is the root itself, lies
// outside it, or either path cannot be resolved.
std::optional<std::string> cwd_relative_to_root(const std::filesystem::path& root) {
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  const auto canonical_root = std::filesystem::canonical(root, error);
  if (error) return std::nullopt;
  const auto canonical_cwd = std::filesystem::canonical(cwd, error);
  if (error) return std::nullopt;
  // This compares text only, which is why both paths had their links resolved first. With the root
  // at /w/repo, /w/repo/a/b gives "a/b" and /w gives "..".
  const auto relative = canonical_cwd.lexically_relative(canonical_root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  std::string joined;
  for (const auto& part : relative) {
    if (!joined.empty()) joined += '/';
    joined += platform::utf8_lossy(part.string());
  }
  return joined;
}

}  // namespace zarvek_project
