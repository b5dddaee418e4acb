// The walker's threads, their work queues and the listing of one folder.
#include "platform/walk/directory_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/io/found_entry.hpp"
#include "platform/pool/worker_pool.hpp"
#include "platform/read_file.hpp"
#include "platform/thread/thread_start.hpp"
#include "platform/walk/git_excludes.hpp"
#include "platform/walk/ignore_stack.hpp"

namespace platform::walk {

namespace {

constexpr std::size_t kMostDefaultThreads = 12;

std::error_code errno_code(int error) { return {error, std::system_category()}; }

// An open folder, closed when the last work item that needs it is done.
struct FolderHandle {
  explicit FolderHandle(int fd) : fd(fd) {}
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle() { ::close(fd); }
  int fd;
};

// A folder waiting to be listed.
struct FolderWork {
  std::shared_ptr<const FolderHandle> parent;  // null for the walked folder
  std::string path;                            // the walked folder joined with the names below it
  std::size_t name_at = 0;                     // where its name starts in `path`
  std::size_t depth = 0;
  IgnoreStack ignores;  // the stack of the folder that holds it
};

// The whole text of an ignore file `name` in the open folder (through a link only with
// `follow`), within the limit of an ignore file; none when it is absent or not a regular
// file, or when `trust` is given and does not admit its owner (`path` naming it), neither of
// them opened for reading; an error when it cannot be read.
std::optional<std::string> read_small_file(int folder_fd, const char* name, bool follow, std::error_code& error,
                                           const SearchTrust* trust = nullptr, const std::string& path = {}) {
  const auto absent = [](const std::error_code& code) {
    return code == std::errc::no_such_file_or_directory || code == std::errc::too_many_symbolic_link_levels ||
           code == std::errc::not_a_directory || code == std::errc::is_a_directory ||
           code == FileReadError::NotRegularFile;
  };
  auto held = HeldFile::hold(folder_fd, name, follow);
  if (held && trust != nullptr && !trust->admits(path, held->owner(), holder_owner(folder_fd, name))) {
    return std::nullopt;
  }
  auto file = held ? held->open(kSettingsFileLimit)
                   : std::expected<RegularFile, std::error_code>(std::unexpected(held.error()));
  if (!file) {
    if (!absent(file.error())) error = file.error();
    return std::nullopt;
  }
  auto text = file->read_all();
  if (!text) {
    error = text.error();
    return std::nullopt;
  }
  return std::move(*text);
}

EntryType type_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::Folder;
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

std::optional<EntryType> type_of_dirent(unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryType::Folder;
    case DT_REG: return EntryType::File;
    case DT_LNK: return EntryType::Symlink;
    case DT_UNKNOWN: return std::nullopt;
    default: return EntryType::Other;
  }
}

// The work queues of the walker's threads: each thread takes its newest work first and, when
// it has none, the oldest work of another thread.
class WorkQueues {
 public:
  explicit WorkQueues(std::size_t threads) : queues_(threads) {}

  void push(std::size_t self, FolderWork work) {
    pending_.fetch_add(1);
    {
      const std::lock_guard lock(queues_[self].mutex);
      queues_[self].items.push_back(std::move(work));
    }
    wake();
  }

  // The next work for thread `self`; none when the whole walk is done.
  std::optional<FolderWork> next(std::size_t self) {
    for (;;) {
      const std::uint32_t seen = epoch_.load();
      if (auto work = take(self)) return work;
      if (pending_.load() == 0) return std::nullopt;
      // sequentially consistent: a waker that reads no sleeper has moved the epoch first
      sleepers_.fetch_add(1);
      epoch_.wait(seen);
      sleepers_.fetch_sub(1);
    }
  }

  // One work item has been handled, its sub-folders pushed.
  void done() {
    if (pending_.fetch_sub(1) == 1) wake();
  }

 private:
  struct alignas(64) Queue {
    std::mutex mutex;
    std::deque<FolderWork> items;
  };

  std::optional<FolderWork> take(std::size_t self) {
    {
      Queue& own = queues_[self];
      const std::lock_guard lock(own.mutex);
      if (!own.items.empty()) {
        FolderWork work = std::move(own.items.back());
        own.items.pop_back();
        return work;
      }
    }
    for (std::size_t k = 1; k < queues_.size(); ++k) {
      Queue& other = queues_[(self + k) % queues_.size()];
      const std::lock_guard lock(other.mutex);
      if (!other.items.empty()) {
        FolderWork work = std::move(other.items.front());
        other.items.pop_front();
        return work;
      }
    }
    return std::nullopt;
  }

  void wake() {
    epoch_.fetch_add(1);
    if (sleepers_.load() > 0) epoch_.notify_all();
  }

  std::vector<Queue> queues_;
  std::atomic<std::size_t> pending_{0};
  std::atomic<std::uint32_t> epoch_{0};
  std::atomic<std::size_t> sleepers_{0};
};

// What all threads of one walk share.
struct Walk {
  std::string root;
  std::size_t root_prefix = 0;  // characters of a path before its part relative to the root
  bool ignore_files = true;
  std::shared_ptr<const glob::IgnoreList> global;
  IgnoreStack root_ignores;  // the files of the folders above the root
  WorkQueues queues;

  Walk(std::string root_path, std::size_t threads) : root(std::move(root_path)), queues(threads) {
    root_prefix = root.ends_with('/') ? root.size() : root.size() + 1;
  }
  std::string_view relative(std::string_view path) const {
    return path.size() > root_prefix ? path.substr(root_prefix) : std::string_view();
  }
};

// The stack of the folders above the walked one, from "/" down: their ".ignore" files always,
// git's files from the nearest repository root down; only what `ancestors` trusts, for the
// walked folder as the tree.
IgnoreStack ancestor_ignores(const std::string& root, const std::shared_ptr<const glob::IgnoreList>& global,
                             const SearchTrust& ancestors) {
  char* resolved = ::realpath(root.c_str(), nullptr);
  if (resolved == nullptr) return {};
  const std::string absolute(resolved);
  std::free(resolved);
  // the folders above the root, outermost first, each with the root's path relative to it
  std::vector<std::pair<std::string, std::string>> above;
  for (std::size_t slash = absolute.rfind('/'); slash != std::string::npos && absolute != "/";
       slash = slash == 0 ? std::string::npos : absolute.rfind('/', slash - 1)) {
    above.emplace_back(slash == 0 ? "/" : absolute.substr(0, slash), absolute.substr(slash + 1));
  }
  std::reverse(above.begin(), above.end());
  const SearchTrust trust = ancestors.for_tree(absolute);
  IgnoreStack stack;
  for (const auto& [folder, prefix] : above) {
    const int fd = open_retrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    const FolderHandle closer(fd);
    std::error_code ignored;
    const auto read = [&](const char* name) {
      return read_small_file(fd, name, false, ignored, &trust, (std::filesystem::path(folder) / name).native());
    };
    IgnoreStack::FolderFiles files;
    files.ignore_text = read(".ignore");
    files.gitignore_text = read(".gitignore");
    files.repository = holds_trusted_git(fd, folder, trust);
    if (files.repository) files.exclude_text = read(".git/info/exclude");
    stack = stack.below("", prefix, files, global);
  }
  return stack;
}

class WalkThread {
 public:
  WalkThread(Walk& walk, std::size_t self, WalkVisitor& visitor) : walk_(walk), self_(self), visitor_(visitor) {}

  void run() {
    while (auto work = walk_.queues.next(self_)) {
      if (work->depth == 0) {
        start(std::move(*work));
      } else {
        list(std::move(*work));
      }
      walk_.queues.done();
    }
    visitor_.finish();
  }

 private:
  struct RawEntry {
    std::size_t name_at;
    std::size_t name_size;
    unsigned char type;
  };

  void report(std::string_view path, std::error_code error) { visitor_.error(WalkError{std::string(path), error}); }

  // The walked folder: visited itself, then listed; a file given as the root is its only entry.
  void start(FolderWork work) {
    const int fd = open_retrying(AT_FDCWD, work.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      struct stat info {};
      if (error == ENOTDIR && ::stat(work.path.c_str(), &info) == 0) {
        visitor_.visit(WalkEntry{work.path, work.path, 0, type_of_mode(info.st_mode), AT_FDCWD});
      } else {
        report(work.path, errno_code(error));
      }
      return;
    }
    auto handle = std::make_shared<const FolderHandle>(fd);
    if (visitor_.visit(WalkEntry{work.path, work.path, 0, EntryType::Folder, AT_FDCWD}) == WalkAction::Skip) return;
    list_open(work, std::move(handle));
  }

  void list(FolderWork work) {
    const char* name = work.path.c_str() + work.name_at;
    const int fd = open_retrying(work.parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      report(work.path, errno_code(errno));
      return;
    }
    work.parent.reset();
    list_open(work, std::make_shared<const FolderHandle>(fd));
  }

  void list_open(const FolderWork& work, std::shared_ptr<const FolderHandle> folder) {
    if (!read_entries(work.path, folder->fd)) return;
    const std::string_view relative = walk_.relative(work.path);
    const IgnoreStack ignores =
        walk_.ignore_files ? work.ignores.below(relative, "", folder_files(work.path, folder->fd), walk_.global)
                           : IgnoreStack();
    std::string path = work.path;
    if (!path.ends_with('/')) path += '/';
    const std::size_t name_at = path.size();
    for (const RawEntry& raw : entries_) {
      path.resize(name_at);
      path.append(names_, raw.name_at, raw.name_size);
      const char* name = path.c_str() + name_at;
      std::optional<EntryType> type = type_of_dirent(raw.type);
      if (!type) {
        struct stat info {};
        if (::fstatat(folder->fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        type = type_of_mode(info.st_mode);
      }
      const bool is_folder = *type == EntryType::Folder;
      if (!ignores.empty() && ignores.is_ignored(walk_.relative(path), is_folder)) continue;
      const WalkEntry entry{path, std::string_view(name, raw.name_size), work.depth + 1, *type, folder->fd};
      if (visitor_.visit(entry) == WalkAction::Skip || !is_folder) continue;
      walk_.queues.push(self_, FolderWork{folder, path, name_at, work.depth + 1, ignores});
    }
  }

  // The folder's own ignore files, when the walk honours them.
  IgnoreStack::FolderFiles folder_files(const std::string& path, int fd) {
    IgnoreStack::FolderFiles files;
    const auto read = [&](const char* name) {
      std::error_code error;
      auto text = read_small_file(fd, name, false, error);
      if (error) report(path + "/" + name, error);
      return text;
    };
    if (has_ignore_) files.ignore_text = read(".ignore");
    if (has_gitignore_) files.gitignore_text = read(".gitignore");
    files.repository = has_git_;
    if (has_git_) files.exclude_text = read(".git/info/exclude");
    return files;
  }

  // Lists the open folder into `entries_` and `names_`, noting its ignore files and ".git".
  bool read_entries(const std::string& path, int fd) {
    entries_.clear();
    names_.clear();
    has_ignore_ = has_gitignore_ = has_git_ = false;
    if (buffer_.empty()) buffer_.resize(65536);
    for (;;) {
      const long got = ::syscall(SYS_getdents64, fd, buffer_.data(), buffer_.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        report(path, errno_code(errno));
        return false;
      }
      if (got == 0) return true;
      for (long at = 0; at < got;) {
        const auto* dirent = reinterpret_cast<const struct dirent64*>(buffer_.data() + at);
        at += dirent->d_reclen;
        const std::string_view name(dirent->d_name);
        if (name == "." || name == "..") continue;
        if (name == ".ignore") has_ignore_ = true;
        if (name == ".gitignore") has_gitignore_ = true;
        if (name == ".git") has_git_ = true;
        entries_.push_back(RawEntry{names_.size(), name.size(), dirent->d_type});
        names_.append(name);
      }
    }
  }

  Walk& walk_;
  std::size_t self_;
  WalkVisitor& visitor_;
  std::vector<char> buffer_;
  std::vector<RawEntry> entries_;
  std::string names_;
  bool has_ignore_ = false;
  bool has_gitignore_ = false;
  bool has_git_ = false;
};

}  // namespace

std::size_t walk_thread_count(std::size_t requested) {
  return requested > 0 ? requested : std::min(available_processors(), kMostDefaultThreads);
}

void walk_directory(const std::string& root, const WalkOptions& options,
                    const std::function<std::unique_ptr<WalkVisitor>()>& make_visitor) {
  const std::size_t threads = walk_thread_count(options.threads);
  Walk walk(root, threads);
  walk.ignore_files = options.ignore_files;
  if (walk.ignore_files) {
    if (const auto path = global_excludes_path()) {
      std::error_code ignored;
      // the global file is the user's own, often a link into a folder of configuration files
      if (const auto text = read_small_file(AT_FDCWD, path->c_str(), true, ignored)) {
        walk.global = ignore_list_of_text(*text);
      }
    }
    walk.root_ignores = ancestor_ignores(root, walk.global, options.ancestors);
  }
  walk.queues.push(0, FolderWork{nullptr, root, 0, 0, walk.root_ignores});
  const auto run = [&](std::size_t self) {
    const std::unique_ptr<WalkVisitor> visitor = make_visitor();
    WalkThread(walk, self, *visitor).run();
  };
  // More threads only walk sooner: where the system refuses to start one, or its visitor before
  // it has taken any work (no room left for a stack or a thread's first memory while a run's
  // parses or reads fill it), the other threads walk every folder, taking what the queues hold
  // whoever pushed it. The first thread walks in any case.
  const auto help = [&](std::size_t self) {
    std::unique_ptr<WalkVisitor> visitor;
    try {
      visitor = make_visitor();
    } catch (const std::bad_alloc&) {
      return;
    }
    WalkThread(walk, self, *visitor).run();
  };
  std::vector<std::jthread> others;
  others.reserve(threads - 1);
  for (std::size_t self = 1; self < threads; ++self) {
    auto other = start_thread([&help, self] { help(self); });
    if (!other) break;  // walked by those started
    others.push_back(std::move(*other));
  }
  run(0);
}

}  // namespace platform::walk
