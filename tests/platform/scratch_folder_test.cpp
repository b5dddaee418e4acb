// A scratch folder's life: the runner's alone from its making until every program run in it has
// ended, whatever the folder that holds it gives its group; then handed over whole, once, with
// the group's access where a group shares the tree, however the holder of the folder or its
// programs end (SIGKILL of this process included, before, while and after a program runs).
#include "platform/io/scratch_folder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/process/child_process.hpp"
#include "platform/process/run_child.hpp"
#include "support/folder_planter.hpp"
#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1001;
constexpr uid_t kMember = 1002;
constexpr uid_t kThird = 12345;

struct Owner {
  uid_t user = 0;
  gid_t group = 0;
  mode_t mode = 0;  // the permission bits, set-id and sticky bits included
};

Owner owner_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

std::string text_of(const fs::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Waits, in counted steps, until `scratch` is no longer the runner's (its keeper hands it over
// once the process that held it and every program run in it have ended).
void wait_for_hand_over(const fs::path& scratch, uid_t runner) {
  for (int i = 0; i < 1000 && owner_of(scratch).user == runner; ++i) std::this_thread::sleep_for(10ms);
}

// Runs `body` in a forked process, which is expected to end by SIGKILL, and waits for it.
void run_killed(const std::function<void()>& body) {
  const pid_t process = ::fork();
  if (process == 0) {
    ::alarm(30);
    body();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(process, &status, 0), process);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The program run in the scratch folder: it tells how it finds the folder ("$2"), then makes a
// tree with the umask `umask`, a link to a file outside, a second name of that file, and, as
// root, a file of a third user; "made" comes last.
std::string making_script(const std::string& umask, bool as_root) {
  return "umask " + umask +
         " && stat -c '%u %a' . > \"$2\" && mkdir -p deep/er && echo a > a.py && echo b > deep/er/b.py && "
         "ln -s ../../outside deep/link && ln \"$1\" deep/hard && " +
         (as_root ? std::string("echo c > third.py && chown 12345:12345 third.py && ") : std::string()) + "echo > made";
}

enum class Ending {
  ByItself,             // the program ends, then the handle is dropped
  ProgramKilled,        // the program is killed, then the handle is dropped
  ProgramDropped,       // the program's handle is dropped while it runs, then the folder's
  KilledBeforeProgram,  // this process is killed once the folder is made and written to
  KilledWhileProgram,   // this process is killed while the program runs
  KilledAfterProgram,   // this process is killed once the program has ended
};

struct Case {
  const char* name;
  Ending ending;
  bool shared;  // the folder that holds it is shared with its group (2775)
};

// Root's scratch folder in a folder of uid 1000.
TEST(ScratchFolder, TheRunnersAloneWhileProgramsRunThenTheOwnersHoweverItEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  const Case cases[] = {
      {"the program ends by itself", Ending::ByItself, false},
      {"the program ends by itself, in a folder its group shares", Ending::ByItself, true},
      {"the program is killed", Ending::ProgramKilled, false},
      {"the program's handle is dropped", Ending::ProgramDropped, true},
      {"this process is killed before any program runs", Ending::KilledBeforeProgram, true},
      {"this process is killed while the program runs", Ending::KilledWhileProgram, false},
      {"this process is killed while the program runs, in a folder its group shares", Ending::KilledWhileProgram, true},
      {"this process is killed after the program has ended", Ending::KilledAfterProgram, true},
  };
  for (const Case& c : cases) {
    const test_support::TempTree temp;
    const fs::path outside = temp.file("outside", "root's");
    const fs::path seen = temp.root() / "seen";
    const fs::path holder = temp.folder("holder");
    ASSERT_EQ(::chown(holder.c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(holder.c_str(), c.shared ? 02775 : 0755), 0);
    const fs::path scratch = holder / "scratch";
    auto holder_folder = platform::open_folder(holder);
    ASSERT_TRUE(holder_folder) << c.name;
    const std::string script =
        making_script("022", true) +
        (c.ending == Ending::ByItself || c.ending == Ending::KilledAfterProgram ? "" : "; exec sleep 30");
    const auto made = [&] {
      for (int i = 0; i < 2000 && !fs::exists(scratch / "made"); ++i) std::this_thread::sleep_for(5ms);
    };
    const auto command = [&](const platform::ScratchFolder& folder) {
      return platform::ChildCommand{{"/bin/sh", "-c", script, "sh", outside.string(), seen.string()},
                                    &folder.fd(),
                                    false,
                                    false,
                                    false,
                                    folder.loan()};
    };
    if (c.ending == Ending::KilledBeforeProgram || c.ending == Ending::KilledWhileProgram ||
        c.ending == Ending::KilledAfterProgram) {
      run_killed([&] {
        auto folder = platform::ScratchFolder::make(*holder_folder, "scratch");
        if (!folder) ::_exit(1);
        if (c.ending == Ending::KilledBeforeProgram) {
          (void)platform::write_new_kept_file_at(folder->fd(), "made", "\n");
        } else if (c.ending == Ending::KilledWhileProgram) {
          auto child = platform::ChildProcess::spawn(command(*folder));
          if (!child) ::_exit(1);
          made();
        } else {
          (void)platform::run_child(command(*folder), std::chrono::steady_clock::now() + 20s);
        }
        ::kill(::getpid(), SIGKILL);
      });
      wait_for_hand_over(scratch, 0);
    } else {
      auto made_folder = platform::ScratchFolder::make(*holder_folder, "scratch");
      ASSERT_TRUE(made_folder) << c.name;
      std::optional<platform::ScratchFolder> folder(std::move(*made_folder));
      EXPECT_TRUE(folder->loan()) << c.name;
      if (c.ending == Ending::ByItself) {
        EXPECT_TRUE(platform::run_child(command(*folder), std::chrono::steady_clock::now() + 20s)) << c.name;
      } else {
        auto child = platform::ChildProcess::spawn(command(*folder));
        ASSERT_TRUE(child) << c.name;
        made();
        if (c.ending == Ending::ProgramKilled) {
          ASSERT_TRUE(child->kill()) << c.name;
          EXPECT_TRUE(child->wait()) << c.name;
        } else {
          *child = platform::ChildProcess();
        }
      }
      // nothing is handed over while the folder is held
      EXPECT_EQ(owner_of(scratch).user, 0u) << c.name;
      EXPECT_EQ(owner_of(scratch / "made").user, 0u) << c.name;
      // dropped: handed over before the handle is gone
      folder.reset();
    }
    if (c.ending != Ending::KilledBeforeProgram) {
      // while the program ran, the folder was root's and nobody else's to write to
      EXPECT_EQ(text_of(seen), c.shared ? "0 2700\n" : "0 700\n") << c.name;
    }
    std::vector<const char*> given{"", "made"};
    if (c.ending != Ending::KilledBeforeProgram) {
      given.insert(given.end(), {"a.py", "deep", "deep/er", "deep/er/b.py", "deep/link"});
      EXPECT_EQ(owner_of(scratch / "third.py").user, kThird) << c.name;
      EXPECT_EQ(owner_of(scratch / "deep/hard").user, 0u) << c.name;
    }
    for (const char* entry : given) {
      const Owner owner = owner_of(scratch / entry);
      EXPECT_EQ(std::make_pair(owner.user, owner.group), std::make_pair(kUser, kGroup)) << c.name << ": " << entry;
      if (!c.shared || std::string(entry) == "deep/link") continue;
      if (fs::is_directory(fs::symlink_status(scratch / entry))) {
        EXPECT_EQ(owner.mode, 02770u) << c.name << ": " << entry;
      } else {
        EXPECT_EQ(owner.mode & (S_IRGRP | S_IWGRP), static_cast<mode_t>(S_IRGRP)) << c.name << ": " << entry;
      }
    }
    EXPECT_EQ(owner_of(outside).user, 0u) << c.name;
  }
}

// A member of a group that shares the tree, not root: the folder is theirs alone while the
// program runs, made with the umask 077; then the group's, so that the next member may empty it.
TEST(ScratchFolder, AMembersFolderTakesTheGroupsAccessOnceItsProgramsHaveEnded) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to a member of a group needs root";
  const test_support::TempTree temp;
  ASSERT_EQ(::chmod(temp.root().c_str(), 0755), 0);
  const fs::path outside = temp.file("outside", "a member's");
  ASSERT_EQ(::chown(outside.c_str(), kMember, kGroup), 0);
  const fs::path holder = temp.folder("holder");
  ASSERT_EQ(::chown(holder.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(holder.c_str(), 02775), 0);
  const fs::path seen = holder / "seen";
  const auto member = [] {
    const gid_t groups[] = {kGroup};
    return ::setgroups(1, groups) == 0 && ::setgid(kMember) == 0 && ::setuid(kMember) == 0;
  };
  const auto ran = test_support::run_in_child(member, [&]() -> std::string {
    auto holder_folder = platform::open_folder(holder);
    if (!holder_folder) return "cannot open the holder";
    auto folder = platform::ScratchFolder::make(*holder_folder, "scratch");
    if (!folder) return "not made: " + folder.error().message();
    if (!folder->loan()) return "no keeper";
    const platform::ChildCommand command{{"/bin/sh", "-c", making_script("077", false), "sh", outside.string(),
                                          seen.string()},
                                         &folder->fd(),
                                         false,
                                         false,
                                         false,
                                         folder->loan()};
    const auto run = platform::run_child(command, std::chrono::steady_clock::now() + 20s);
    return run && run->exit_code == 0 ? "ran" : "did not run";
  });
  ASSERT_EQ(ran, std::optional<std::string>("ran"));
  EXPECT_EQ(text_of(seen), "1002 2700\n");
  const fs::path scratch = holder / "scratch";
  for (const char* folder : {"", "deep", "deep/er"}) {
    const Owner owner = owner_of(scratch / folder);
    EXPECT_EQ(owner.user, kMember) << folder;
    EXPECT_EQ(owner.group, kGroup) << folder;
    EXPECT_EQ(owner.mode, 02770u) << folder;
  }
  for (const char* file : {"a.py", "deep/er/b.py", "made"}) {
    EXPECT_EQ(owner_of(scratch / file).mode, 0640u) << file;
  }
  // the file of two names is left as it is
  EXPECT_EQ(owner_of(outside).mode, 0644u);
}

// A signal that ends this process (its default action) lets it end only once the keepers have
// handed its scratch folders over: whoever waits for it finds them theirs at once.
TEST(ScratchFolder, AnEndingSignalEndsTheProcessOnceItsFoldersAreHandedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  constexpr int kHandedFiles = 5000;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const test_support::TempTree temp;
    const fs::path holder = temp.folder("holder");
    ASSERT_EQ(::chown(holder.c_str(), kUser, kGroup), 0);
    auto holder_folder = platform::open_folder(holder);
    ASSERT_TRUE(holder_folder);
    const pid_t process = ::fork();
    ASSERT_GE(process, 0);
    if (process == 0) {
      ::alarm(30);
      auto folder = platform::ScratchFolder::make(*holder_folder, "scratch");
      if (!folder) ::_exit(1);
      // enough entries that a hand-over begun only once this process has ended is still at it
      for (int file = 0; file < kHandedFiles; ++file) {
        if (!platform::write_new_kept_file_at(folder->fd(), std::to_string(file), "\n")) ::_exit(1);
      }
      ::raise(signal);
      ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(process, &status, 0), process);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
    int left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(holder)) {
      if (owner_of(entry.path()).user != kUser) ++left;
    }
    EXPECT_EQ(left, 0) << signal;
  }
}

// The folder is one made here, never one that the owner of the folder that holds it put in its
// place: beside them renaming a folder of theirs to where it goes, again and again, each
// scratch folder made (a bounded number of them, under the umask 000) is empty, root's and
// private; one that could not be made so is not made at all. How many are made meanwhile depends
// on who wins the races; once the other user stops, one is made.
TEST(ScratchFolder, IsNeverAFolderThatTheHoldersOwnerPutInItsPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root";
  constexpr int kScratches = 200;
  const test_support::TempTree temp;
  ASSERT_EQ(::chmod(temp.root().c_str(), 0755), 0);
  const fs::path holder = temp.folder("holder");
  ASSERT_EQ(::chown(holder.c_str(), kThird, kThird), 0);
  auto holder_folder = platform::open_folder(holder);
  ASSERT_TRUE(holder_folder);
  const mode_t previous_mask = ::umask(0);
  test_support::FolderPlanter other(holder, "scratch", kThird, 1'000'000);
  EXPECT_TRUE(other.running());
  int taken_count = 0;
  for (int scratch = 0; scratch < kScratches; ++scratch) {
    (void)platform::remove_tree_at(*holder_folder, "scratch");
    auto made = platform::ScratchFolder::make(*holder_folder, "scratch");
    if (made && !test_support::made_private_and_empty(made->fd())) ++taken_count;
  }
  other.stop();
  EXPECT_EQ(taken_count, 0);
  (void)platform::remove_tree_at(*holder_folder, "scratch");
  auto made = platform::ScratchFolder::make(*holder_folder, "scratch");
  ::umask(previous_mask);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_TRUE(test_support::made_private_and_empty(made->fd()));
}

// A folder without an heir (the runner's own, in a folder that no group shares) has no keeper,
// and stays the runner's, private.
TEST(ScratchFolder, ARunnersOwnFolderHasNoKeeper) {
  const test_support::TempTree temp;
  auto holder = platform::open_folder(temp.folder("holder"));
  ASSERT_TRUE(holder);
  {
    auto folder = platform::ScratchFolder::make(*holder, "scratch");
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->loan());
    EXPECT_FALSE(folder->heir());
    EXPECT_EQ(platform::ScratchFolder::make(*holder, "scratch").error(), std::errc::file_exists);
  }
  const Owner owner = owner_of(temp.root() / "holder/scratch");
  EXPECT_EQ(owner.user, ::geteuid());
  EXPECT_EQ(owner.mode, 0700u);
}

}  // namespace
