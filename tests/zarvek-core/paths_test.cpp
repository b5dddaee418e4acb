// Display paths and the language of a path for extension rules.
#include "zarvek-core/paths.hpp"

#include <gtest/gtest.h>

namespace {

using zarvek_core::display_path;
using zarvek_core::language_of_path;

TEST(DisplayPath, Table) {
  struct Case {
    const char* base;
    const char* path;
    const char* shown;
  };
  // The base is removed component by component, after "." parts and repeated slashes are dropped.
  // A ".." is kept and not resolved, so "/repo/../a.py" becomes "../a.py". A path outside the base
  // stays whole, and a byte that is not UTF-8 is shown as U+FFFD.
  const Case cases[] = {
      {"/repo", "/repo/src/./a.py", "src/a.py"},
      {"/repo", "../x/y.py", "../x/y.py"},
      {"/repo", "/tmp/z.py", "/tmp/z.py"},
      {"/repo", "/repo", ""},
      {"/repo/", "/repo//src//a.py", "src/a.py"},
      {"/repo", "/repository/a.py", "/repository/a.py"},  // a prefix of a name is no component prefix
      {"/repo", "/repo/../a.py", "../a.py"},
      {".", "./src/a.py", "src/a.py"},
      {".", "src/a.py", "src/a.py"},
      {".", ".", ""},
      {"", "src/a.py", "src/a.py"},
      {"/work", "./a/./b/", "a/b"},
      {"/", "/etc/hosts", "etc/hosts"},
      {"/x", "//etc", "/etc"},
      {"/repo", "/repo/bad\xFF.py", "bad\xEF\xBF\xBD.py"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_path(c.base, c.path), c.shown) << c.base << " | " << c.path;
}

TEST(LexicallyNormalPath, Table) {
  struct Case {
    const char* path;
    const char* normal;
  };
  // A ".." cancels the name before it. In "a/../../b" the first one removes "a" and the second has
  // nothing left to remove, so it stays and gives "../b". At the root of an absolute path it is
  // dropped instead.
  const Case cases[] = {
      {"a/b.py", "a/b.py"},
      {"./a/b.py", "a/b.py"},
      {"a/./b.py", "a/b.py"},
      {"a//b.py", "a/b.py"},
      {"a/b/", "a/b"},
      {"x/../a/b.py", "a/b.py"},
      {"a/..", ""},
      {".", ""},
      {"", ""},
      {"../a", "../a"},
      {"../../a", "../../a"},
      {"a/../../b", "../b"},
      {"../a/../b", "../b"},
      {"/a/../b", "/b"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"//a", "/a"},
      {"/", "/"},
      {"..a/b.", "..a/b."},
      {"a/.../b", "a/.../b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zarvek_core::lexically_normal_path(c.path), c.normal) << c.path;
    // the quick test never calls a path normal that is not, and takes none that climbs
    if (zarvek_core::is_lexically_normal_path(c.path)) {
      EXPECT_EQ(c.path, std::string_view(c.normal)) << c.path;
    }
  }
  // Dots inside a longer name, as in "..a" or "...", are ordinary characters.
  for (const char* path : {"a/b.py", "", "/", "/a/b", "..a/b.", "a/.../b"}) {
    EXPECT_TRUE(zarvek_core::is_lexically_normal_path(path)) << path;
  }
  // "../a" is refused although lexically_normal_path returns it unchanged, so a false answer does
  // not mean that the path would change.
  for (const char* path : {"../a", "a/..", "./a", "a//b", "a/", "/a/", "."}) {
    EXPECT_FALSE(zarvek_core::is_lexically_normal_path(path)) << path;
  }
}

TEST(LanguageOfPath, Table) {
  struct Case {
    const char* path;
    std::optional<std::string_view> language;
  };
  // The extension is what follows the last ".", so "a.b.tsx" is read as tsx. It is compared as
  // written, which is why "a.PY" has no language.
  const Case cases[] = {
      {"a.py", "python"},
      {"a.pyi", "python"},
      {"src/a.b.tsx", "typescript"},
      {"a.ts", "typescript"},
      {"a.mts", "typescript"},
      {"a.cts", "typescript"},
      {"a.js", "javascript"},
      {"a.jsx", "javascript"},
      {"a.mjs", "javascript"},
      {"a.cjs", "javascript"},
      {"a.PY", std::nullopt},
      {"pkg.v1/Makefile", std::nullopt},  // the text after the last "." holds a "/"
      {"Makefile", std::nullopt},
      {"a.", std::nullopt},
      {"a.rs", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(language_of_path(c.path), c.language) << c.path;
}

}  // namespace
