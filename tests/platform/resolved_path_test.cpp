// Where a ".." climbs to: from the folder a link leads to, as the system opens the path, with
// every part that no ".." climbs out of kept as written. Each answer is checked against the
// system: the file the path opens is the file its answer opens.
#include "platform/io/resolved_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;
using test_support::WorkingFolder;

// Device and inode of what a path opens, links followed; none when it opens nothing.
std::optional<std::pair<dev_t, ino_t>> opened(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

TEST(ClimbedAsRead, Table) {
  TempTree tree;
  tree.file("ws/real/gen/b.py", "");
  tree.file("ws/real/lib/c.py", "");
  tree.file("real/gen/b.py", "");  // where the text alone would climb to
  tree.folder("top/sub");
  tree.link("deep", "ws/real");
  tree.link("top/far", "../ws/real/lib");
  tree.link("top/sub/near", "../../ws/real/gen");
  tree.link("top/abs", (tree.root() / "ws/real").string());
  tree.link("top/via", "far");          // a link to a link
  tree.link("top/hop", "../deep/lib");  // a target that climbs itself through a link
  tree.link("ws/real/self", ".");
  tree.link("loop", "loop");
  WorkingFolder cwd(tree.root());
  const std::string t = tree.root().string();
  struct Case {
    std::string path;
    std::string climbed;
  };
  const Case cases[] = {
      {"deep/../real/gen/b.py", "ws/real/gen/b.py"},
      {"deep/gen/b.py", "deep/gen/b.py"},         // no "..": as written
      {"deep/./gen//b.py", "deep/./gen//b.py"},   // not even tidied
      {"deep/gen/../lib/c.py", "deep/lib/c.py"},  // "gen" is no link: its text decides
      {"deep/gen/../../real/gen/b.py", "ws/real/gen/b.py"},
      {"./deep/.././real//gen/b.py", "ws/real/gen/b.py"},
      {t + "/deep/../real/gen/b.py", t + "/ws/real/gen/b.py"},
      {"top/far/../gen/b.py", "ws/real/gen/b.py"},
      {"top/sub/near/../lib/c.py", "ws/real/lib/c.py"},
      {"top/abs/../real/gen/b.py", t + "/ws/real/gen/b.py"},  // an absolute target starts afresh
      {"top/via/../gen/b.py", "ws/real/gen/b.py"},
      {"top/hop/../gen/b.py", "deep/gen/b.py"},  // "deep/lib/.." is "deep" again
      {"ws/real/self/../real/gen/b.py", "ws/real/gen/b.py"},
      {"ws/real/self/../../real/gen/b.py", "real/gen/b.py"},
      {"ws/../deep/../real/gen/b.py", "ws/real/gen/b.py"},
      {"../" + tree.root().filename().string() + "/deep/../real/gen/b.py",
       "../" + tree.root().filename().string() + "/ws/real/gen/b.py"},
      {"real/../deep/..", "ws"},
      {"deep/..", "ws"},
      {"gen/..", ""},
      {"../../x", "../../x"},
      {"/../x", "/x"},
      {"missing/../real/gen/b.py", "real/gen/b.py"},  // nothing to ask of the system: its text
      {"loop/../x", "x"},                             // past the links the system follows
  };
  for (const auto& c : cases) {
    const std::string climbed = platform::climbed_as_read(c.path);
    EXPECT_EQ(climbed, c.climbed) << c.path;
    if (c.path.starts_with("loop/") || c.path.starts_with("missing/")) continue;
    EXPECT_EQ(opened(climbed), opened(c.path)) << c.path;
  }
}

}  // namespace
