// Another user who keeps putting a folder of theirs where the program makes a scratch folder:
// the race that a scratch folder must never lose, whichever layer makes it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "platform/io/folder_at.hpp"

namespace test_support {

// A process of the user and group `user` that, `attempts` times with a short pause, makes the
// folder "planted" in `holder` with a file "mark" in it, both closed to others' writing as a
// user's own files are, and renames it to `target` there. It
// runs from the end of the constructor until the destructor kills and reaps it. Needs root.
class FolderPlanter {
 public:
  FolderPlanter(const std::filesystem::path& holder, std::string_view target, uid_t user, int attempts) {
    int started[2];
    if (::pipe(started) != 0) return;
    process_ = ::fork();
    if (process_ == 0) {
      if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(3);
      (void)!::write(started[1], "x", 1);
      const std::string planted = (holder / "planted").string();
      const std::string mark = (holder / "planted/mark").string();
      const std::string scratch = (holder / target).string();
      for (int attempt = 0; attempt < attempts; ++attempt) {
        ::mkdir(planted.c_str(), 0755);
        const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        ::rename(planted.c_str(), scratch.c_str());
        // a short pause lets the program win some of the races too
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
      }
      ::_exit(0);
    }
    ::close(started[1]);
    char byte = 0;
    running_ = process_ > 0 && ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
  }
  FolderPlanter(const FolderPlanter&) = delete;
  FolderPlanter& operator=(const FolderPlanter&) = delete;
  ~FolderPlanter() { stop(); }

  // Whether the process runs as the other user.
  bool running() const { return running_; }

  void stop() {
    if (process_ <= 0) return;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
  }

 private:
  pid_t process_ = -1;
  bool running_ = false;
};

// Whether the open folder `folder` is one that this process made for itself: this process's
// user's, closed to its group and to others, and empty.
inline bool made_private_and_empty(const platform::FileDescriptor& folder) {
  struct stat info {};
  const auto names = platform::entry_names_at(folder);
  return ::fstat(folder.get(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 && names &&
         names->empty();
}

}  // namespace test_support
