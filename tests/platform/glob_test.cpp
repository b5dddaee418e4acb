// Gitignore-style lists and rule-document glob sets: the pattern semantics as tables, the
// errors, layered lists, a large mixed list checked against its patterns one at a time, the
// direct matcher against the expressions, and random lists against git.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/glob/glob_set.hpp"
#include "platform/glob/ignore_list.hpp"
#include "support/run_program.hpp"
#include "support/temp_tree.hpp"

namespace {

using platform::glob::GlobSet;
using platform::glob::IgnoreLayer;
using platform::glob::IgnoreList;
using platform::glob::Verdict;

// Every pattern that no table serves matched directly, or in expression sets only.
constexpr IgnoreList::Builder::Options kAllDirect{.direct_above_cost = 0};
constexpr IgnoreList::Builder::Options kAllInSets{.direct_above_cost = SIZE_MAX};

IgnoreList list_of(const std::vector<std::string>& lines, IgnoreList::Builder::Options options = {}) {
  IgnoreList::Builder builder(options);
  for (const auto& line : lines) {
    auto added = builder.add_line(line);
    EXPECT_TRUE(added.has_value()) << line << ": " << added.error().message;
  }
  auto list = std::move(builder).build();
  EXPECT_TRUE(list.has_value());
  return std::move(*list);
}

std::string name_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::None: return "None";
    case Verdict::Matched: return "Matched";
    case Verdict::Negated: return "Negated";
  }
  return "?";
}

struct VerdictCase {
  std::vector<std::string> lines;
  std::string path;
  bool is_dir;
  Verdict expected;
};

TEST(IgnoreList, VerdictOfThePathItself) {
  const std::vector<VerdictCase> cases = {
      // a name without "/" matches at any depth, and only the whole name
      {{"foo"}, "foo", false, Verdict::Matched},
      {{"foo"}, "a/b/foo", false, Verdict::Matched},
      {{"foo"}, "foox", false, Verdict::None},
      {{"foo"}, "a/foo/b", false, Verdict::None},
      // a "/" at the start or inside anchors to the root
      {{"/foo"}, "foo", false, Verdict::Matched},
      {{"/foo"}, "a/foo", false, Verdict::None},
      {{"a/b"}, "a/b", false, Verdict::Matched},
      {{"a/b"}, "x/a/b", false, Verdict::None},
      {{"a/*.py"}, "a/x.py", false, Verdict::Matched},
      {{"a/*.py"}, "a/b/x.py", false, Verdict::None},
      // a trailing "/" matches folders only
      {{"build/"}, "build", true, Verdict::Matched},
      {{"build/"}, "build", false, Verdict::None},
      {{"build/"}, "x/build", true, Verdict::Matched},
      {{"src/gen/"}, "src/gen", true, Verdict::Matched},
      {{"src/gen/"}, "x/src/gen", true, Verdict::None},
      // the last matching pattern decides
      {{"*.log", "!keep.log"}, "keep.log", false, Verdict::Negated},
      {{"*.log", "!keep.log"}, "other.log", false, Verdict::Matched},
      {{"!keep.log", "*.log"}, "keep.log", false, Verdict::Matched},
      {{"a/b", "!b"}, "a/b", false, Verdict::Negated},
      {{"!b", "a/b"}, "a/b", false, Verdict::Matched},
      {{"b/", "!b"}, "b", false, Verdict::Negated},
      {{"!b", "b/"}, "b", false, Verdict::Negated},
      {{"!b", "b/"}, "b", true, Verdict::Matched},
      // "**" as a whole component
      {{"**/tmp"}, "tmp", false, Verdict::Matched},
      {{"**/tmp"}, "a/b/tmp", false, Verdict::Matched},
      {{"**/a/b"}, "a/b", false, Verdict::Matched},
      {{"**/a/b"}, "x/y/a/b", false, Verdict::Matched},
      {{"**/a/b"}, "a/x/b", false, Verdict::None},
      {{"abc/**"}, "abc/x", false, Verdict::Matched},
      {{"abc/**"}, "abc/x/y", false, Verdict::Matched},
      {{"abc/**"}, "abc", true, Verdict::None},
      {{"abc/**"}, "x/abc/y", false, Verdict::None},
      {{"a/**/b"}, "a/b", false, Verdict::Matched},
      {{"a/**/b"}, "a/x/b", false, Verdict::Matched},
      {{"a/**/b"}, "a/x/y/b", false, Verdict::Matched},
      {{"a/**/b"}, "a/xb", false, Verdict::None},
      {{"**/fixtures/**/*.json"}, "fixtures/x.json", false, Verdict::Matched},
      {{"**/fixtures/**/*.json"}, "a/fixtures/b/c/x.json", false, Verdict::Matched},
      {{"**/fixtures/**/*.json"}, "a/fixtures.json", false, Verdict::None},
      {{"**"}, "a/b/c", false, Verdict::Matched},
      // other runs of stars are one star
      {{"a**b"}, "axyb", false, Verdict::Matched},
      {{"a**b"}, "a/b", false, Verdict::None},
      // `*`, `?` and classes stay within one component
      {{"*"}, "a/b", false, Verdict::Matched},
      {{"/*"}, "a/b", false, Verdict::None},
      {{"?.c"}, "a.c", false, Verdict::Matched},
      {{"?.c"}, "ab.c", false, Verdict::None},
      {{"a?b"}, "a/b", false, Verdict::None},
      {{"?.txt"}, "\u00e9.txt", false, Verdict::Matched},
      {{"*.py[cod]"}, "x.pyc", false, Verdict::Matched},
      {{"*.py[cod]"}, "x.pyx", false, Verdict::None},
      {{"[!a]x"}, "bx", false, Verdict::Matched},
      {{"[^a]x"}, "ax", false, Verdict::None},
      {{"[]]x"}, "]x", false, Verdict::Matched},
      {{"[a-c]x"}, "bx", false, Verdict::Matched},
      {{"[a-]x"}, "-x", false, Verdict::Matched},
      {{"a[+-0]b"}, "a/b", false, Verdict::None},
      {{"a[+-0]b"}, "a.b", false, Verdict::Matched},
      {{"a[!x]b"}, "a/b", false, Verdict::None},
      // a "[" without "]" is the character itself
      {{"a[b"}, "a[b", false, Verdict::Matched},
      {{"[a"}, "a", false, Verdict::None},
      // escapes, comments, trailing spaces
      {{"\\*"}, "*", false, Verdict::Matched},
      {{"\\*"}, "x", false, Verdict::None},
      {{"\\!keep"}, "!keep", false, Verdict::Matched},
      {{"\\#x"}, "#x", false, Verdict::Matched},
      {{"#x"}, "#x", false, Verdict::None},
      {{"a\\[b]"}, "a[b]", false, Verdict::Matched},
      {{"foo   "}, "foo", false, Verdict::Matched},
      {{"foo\\ "}, "foo ", false, Verdict::Matched},
      {{"foo\\ "}, "foo", false, Verdict::None},
      {{" foo"}, "foo", false, Verdict::None},
      // case matters
      {{"*.PY"}, "a.py", false, Verdict::None},
      {{"Makefile"}, "makefile", false, Verdict::None},
      // literal tables: names, prefixes, suffixes, paths, everything below a folder
      {{"test_*"}, "a/test_x.py", false, Verdict::Matched},
      {{"test_*"}, "a/atest_x.py", false, Verdict::None},
      {{"*.min.js"}, "a/x.min.js", false, Verdict::Matched},
      {{"*.min.js"}, "a/x.js", false, Verdict::None},
      {{"docs/api/**"}, "docs/api/x/y.md", false, Verdict::Matched},
      {{"docs/api/**"}, "docs/apix/y.md", false, Verdict::None},
      // stars go back as far as the rest needs, within their component
      {{"a*b*c"}, "axbybzc", false, Verdict::Matched},
      {{"a*b*c"}, "abcx", false, Verdict::None},
      {{"*.tar.*"}, "x/a.tar.gz", false, Verdict::Matched},
      {{"*a*"}, "x/b/y", false, Verdict::None},
      // several "**", each spanning whole folders
      {{"**/a/**/b/**"}, "x/a/y/z/b/c", false, Verdict::Matched},
      {{"**/a/**/b/**"}, "x/a/b", false, Verdict::None},
      {{"a/**/b/**/c"}, "a/b/c", false, Verdict::Matched},
      {{"a/**/b/**/c"}, "a/x/b/y/c", false, Verdict::Matched},
      {{"a/**/b/**/c"}, "a/c", false, Verdict::None},
      {{"a/**/b/**/c"}, "a/b/x/c/d", false, Verdict::None},
      {{"**/**/x"}, "a/b/x", false, Verdict::Matched},
      {{"*/**/x"}, "a/x", false, Verdict::Matched},
      {{"*/**/x"}, "x", false, Verdict::None},
      {{"a/*/**"}, "a/b", false, Verdict::None},
      {{"a/*/**"}, "a/b/c", false, Verdict::Matched},
      // `?` and classes take one character, however many bytes it has
      {{"??*"}, "\u00e9", false, Verdict::None},
      {{"??*"}, "\u00e9\u00e9", false, Verdict::Matched},
      {{"[\u03b1-\u03b3]?"}, "\u03b2x", false, Verdict::Matched},
      {{"[\u03b1-\u03b3]?"}, "\u03b4x", false, Verdict::None},
      {{"[!\u03b1]"}, "\u03b2", false, Verdict::Matched},
      // an escaped "/" separates folders too
      {{"a\\/b"}, "a/b", false, Verdict::Matched},
      {{"a\\/b"}, "x/a/b", false, Verdict::None},
      // a long run of `?` (matched directly by default)
      {{"**/" + std::string(200, '?') + "*1"}, "a/" + std::string(199, 'x') + "1", false, Verdict::None},
      {{"**/" + std::string(200, '?') + "*1"}, "a/" + std::string(200, 'x') + "1", false, Verdict::Matched},
      {{"**/" + std::string(200, '?') + "*1"}, "a/" + std::string(201, 'x'), false, Verdict::None},
      // paths that are not UTF-8 are still matched
      {{"a?"}, "a\xff", false, Verdict::Matched},
      {{"*.py"}, "\xff.py", false, Verdict::Matched},
      // the root itself and empty lists
      {{"*"}, "", true, Verdict::None},
      {{}, "a", false, Verdict::None},
      {{"", "# only a comment", "!", "/"}, "a", false, Verdict::None},
  };
  for (const auto& options : {kAllInSets, kAllDirect}) {
    for (const auto& c : cases) {
      const IgnoreList list = list_of(c.lines, options);
      EXPECT_EQ(name_of(list.verdict(c.path, c.is_dir)), name_of(c.expected))
          << "lines " << testing::PrintToString(c.lines) << ", path " << c.path << (c.is_dir ? " (folder)" : "")
          << (options.direct_above_cost == 0 ? ", matched directly" : "");
    }
  }
}

struct ParentsCase {
  std::vector<std::string> lines;
  std::string path;
  Verdict expected;
  bool is_dir = false;
};

TEST(IgnoreList, VerdictWithParentsTakesTheNearestLevelThatMatches) {
  const std::vector<ParentsCase> cases = {
      {{"src/"}, "src/app/main.py", Verdict::Matched},
      {{"src/"}, "lib/main.py", Verdict::None},
      {{"src/"}, "src", Verdict::None},
      {{"a/", "!a/b/"}, "a/b/c.txt", Verdict::Negated},
      {{"gen/", "!gen/keep/"}, "gen/keep/x.py", Verdict::Negated},
      {{"gen/", "!gen/keep/"}, "gen/x.py", Verdict::Matched},
      // the file's own level comes first, whatever the order of the patterns
      {{"!c.txt", "a/"}, "a/c.txt", Verdict::Negated},
      {{"a/", "!c.txt"}, "a/c.txt", Verdict::Negated},
      // a folder is matched as a folder
      {{"*.py"}, "a/b.py/c", Verdict::Matched},
      {{"b?ild/"}, "build/x", Verdict::Matched},
      {{"b?ild/"}, "build", Verdict::None},
      {{"**/fixtures/**/*.json"}, "x/fixtures/y/z.json", Verdict::Matched},
      {{"**/fixtures/**"}, "x/fixtures/y/z.json", Verdict::Matched},
      {{"**/fixtures/**", "!*.json"}, "x/fixtures/y/z.json", Verdict::Negated},
      {{"/docs/*/api"}, "docs/v1/api/x.md", Verdict::Matched},
      {{"/docs/*/api"}, "docs/v1/v2/api/x.md", Verdict::None},
      {{"!only"}, "only/x", Verdict::Negated},
      {{}, "a/b", Verdict::None},
      // a path that is itself a folder meets the folder-only patterns at its own level
      {{"src/"}, "src", Verdict::Matched, true},
      {{"b?ild/"}, "build", Verdict::Matched, true},
      {{"**/fixtures/"}, "x/fixtures", Verdict::Matched, true},
      {{"gen/", "!gen/keep/"}, "gen/keep", Verdict::Negated, true},
      {{"gen/", "!keep"}, "gen/keep", Verdict::Negated, true},
      {{"*.py/"}, "a/b.py", Verdict::Matched, true},
      {{"*.py/"}, "a/b.py", Verdict::None},
  };
  for (const auto& options : {kAllInSets, kAllDirect}) {
    for (const auto& c : cases) {
      const IgnoreList list = list_of(c.lines, options);
      EXPECT_EQ(name_of(list.verdict_with_parents(c.path, c.is_dir)), name_of(c.expected))
          << "lines " << testing::PrintToString(c.lines) << ", path " << c.path << (c.is_dir ? " (folder)" : "")
          << (options.direct_above_cost == 0 ? ", matched directly" : "");
    }
  }
}

TEST(IgnoreList, RefusedLinesCarryTheirErrorAndTheRestStillBuilds) {
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"a\\", "dangling `\\` at the end of the glob: it escapes nothing"},
      {"[z-a]", "invalid character range `z-a`: `z` comes after `a`"},
      {"!x[b-a]", "invalid character range `b-a`: `b` comes after `a`"},
  };
  for (const auto& [line, message] : refused) {
    IgnoreList::Builder builder;
    const auto added = builder.add_line(line);
    ASSERT_FALSE(added.has_value()) << line;
    EXPECT_EQ(added.error().message, message);
    ASSERT_TRUE(builder.add_line("b").has_value());
    const auto list = std::move(builder).build();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(list->verdict("b", false), Verdict::Matched);
  }
}

TEST(IgnoreList, LayersFromTheRootDownTheDeepestWithAVerdictDecides) {
  const IgnoreList global = list_of({"*.bak"});
  const IgnoreList root = list_of({"*.log", "build/"});
  const IgnoreList sub = list_of({"!keep.log", "/local.txt"});
  const std::vector<IgnoreLayer> layers = {{"", &global}, {"", &root}, {"sub", &sub}};
  EXPECT_EQ(layered_verdict(layers, "sub/keep.log", false), Verdict::Negated);
  EXPECT_EQ(layered_verdict(layers, "sub/x.log", false), Verdict::Matched);
  EXPECT_EQ(layered_verdict(layers, "keep.log", false), Verdict::Matched);
  // the folder of a layer is a whole component, and patterns are relative to it
  EXPECT_EQ(layered_verdict(layers, "subx/keep.log", false), Verdict::Matched);
  EXPECT_EQ(layered_verdict(layers, "sub/local.txt", false), Verdict::Matched);
  EXPECT_EQ(layered_verdict(layers, "local.txt", false), Verdict::None);
  EXPECT_EQ(layered_verdict(layers, "sub/deep/local.txt", false), Verdict::None);
  EXPECT_EQ(layered_verdict(layers, "sub/a.bak", false), Verdict::Matched);
  EXPECT_EQ(layered_verdict(layers, "sub/build", true), Verdict::Matched);
}

// A list with more wildcard lines than one expression set holds: a line in a later set still
// overrides one in an earlier set, and no line is lost, whether the list prepared the one-pass
// answer for parents or asks level by level.
TEST(IgnoreList, AListLongerThanOneExpressionSetKeepsEveryLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(fmt::format("w{}*x{}", i, i));
  lines[10] = "keep*.txt";
  lines[2500] = "!keep*1.txt";
  lines[2998] = "d?r/";
  lines.push_back("src/g*e.py");
  const std::vector<std::pair<std::string, Verdict>> files = {
      {"keep2.txt", Verdict::Matched},   {"a/keep2.txt", Verdict::Matched}, {"keep1.txt", Verdict::Negated},
      {"w5Zx5", Verdict::Matched},       {"w2999-x2999", Verdict::Matched}, {"w5x6", Verdict::None},
      {"src/gone.py", Verdict::Matched}, {"src/a/gone.py", Verdict::None},  {"dir", Verdict::None},
  };
  const std::vector<std::pair<std::string, Verdict>> with_parents = {
      {"keep2.txt/inner", Verdict::Matched}, {"keep1.txt/inner", Verdict::Negated}, {"a/dir/b.py", Verdict::Matched},
      {"src/gone.py/x", Verdict::Matched},   {"w1x2/w3x4", Verdict::None},
  };
  for (const bool prepared : {true, false}) {
    IgnoreList::Builder builder({.with_parents = prepared});
    for (const auto& line : lines) ASSERT_TRUE(builder.add_line(line).has_value()) << line;
    const auto list = std::move(builder).build();
    ASSERT_TRUE(list.has_value()) << list.error().message;
    EXPECT_EQ(list->size(), lines.size());
    for (const auto& [path, expected] : files) {
      EXPECT_EQ(name_of(list->verdict(path, false)), name_of(expected)) << path << " prepared " << prepared;
      EXPECT_EQ(name_of(list->verdict_with_parents(path)), name_of(expected)) << path << " prepared " << prepared;
    }
    EXPECT_EQ(list->verdict("dir", true), Verdict::Matched);
    for (const auto& [path, expected] : with_parents) {
      EXPECT_EQ(name_of(list->verdict_with_parents(path)), name_of(expected)) << path << " prepared " << prepared;
    }
  }
}

// The verdict of the whole list equals the last pattern that matches when each is asked alone,
// whatever table or expression serves it; with parents, the nearest level with a verdict wins.
TEST(IgnoreList, ALargeMixedListAgreesWithItsPatternsOneByOne) {
  std::vector<std::string> lines;
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    const auto line = [&](std::string_view before, std::string_view after) {
      std::string text(before);
      text += n;
      text += after;
      lines.push_back(std::move(text));
    };
    line("name", "");
    line("*.ext", "");
    line("pre", "*");
    line("dir", "/sub" + n);
    line("below", "/**");
    line(i % 3 == 0 ? "!**/mid" : "**/mid", "/**/*.json");
    line("f?le", i % 2 == 0 ? "/" : "");
  }
  lines.push_back("!name7");
  lines.push_back("!*.ext9");
  const IgnoreList whole = list_of(lines);
  std::vector<IgnoreList> singles;
  for (const auto& line : lines) singles.push_back(list_of({line}));

  const std::vector<std::string> paths = {
      "name7",
      "a/name7",
      "x.ext9",
      "a/b/x.ext12",
      "pre4x",
      "a/pre149zz",
      "dir3/sub3",
      "dir3/sub4",
      "below5/a/b",
      "below5",
      "mid6/x.json",
      "a/mid9/b/x.json",
      "mid10/x.yaml",
      "file11",
      "a/fole12",
      "dir3/sub3/x.py",
      "below5/name7",
      "a/mid9/name7",
      "nothing/here.txt",
      "file12/x.ext9",
      "pre4x/mid6/a.json",
      "a/b/c/d/e/f.py",
      "a/file11/x.txt",
      "file12/deep/x.txt",
      "below5/x/fole3/y",
  };
  for (const auto& path : paths) {
    for (const bool is_dir : {false, true}) {
      Verdict expected = Verdict::None;
      for (const auto& single : singles) {
        const Verdict verdict = single.verdict(path, is_dir);
        if (verdict != Verdict::None) expected = verdict;
      }
      EXPECT_EQ(name_of(whole.verdict(path, is_dir)), name_of(expected)) << path << " " << is_dir;
    }
    Verdict expected = Verdict::None;
    std::string level = path;
    bool is_dir = false;
    while (true) {
      expected = whole.verdict(level, is_dir);
      if (expected != Verdict::None || level.find('/') == std::string::npos) break;
      level.resize(level.rfind('/'));
      is_dir = true;
    }
    EXPECT_EQ(name_of(whole.verdict_with_parents(path)), name_of(expected)) << path;
  }
}

// Random lines of every shape against random paths (with characters of one, two and three
// bytes): matching directly answers as the expressions do, for the path itself and with its
// parents.
TEST(IgnoreList, MatchingDirectlyAnswersAsTheExpressionsDo) {
  std::mt19937 random(7);
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  const std::vector<std::string> atoms = {"a",   "b",       "\u00e9",         ".",     "?",
                                          "*",   "[ab]",    "[!a]",           "[a-c]", "[^b]",
                                          "\\*", "a\u4e2d", "[\u00e0-\u00ea]"};
  const auto random_line = [&] {
    std::string line = pick(5) == 0 ? "!" : "";
    if (pick(4) == 0) line += '/';
    const std::size_t components = 1 + pick(3);
    for (std::size_t c = 0; c < components; ++c) {
      if (c > 0) line += '/';
      if (pick(4) == 0) {
        line += "**";
        continue;
      }
      for (std::size_t n = 1 + pick(4); n > 0; --n) line += atoms[pick(atoms.size())];
    }
    if (pick(4) == 0) line += '/';
    return line;
  };
  const std::vector<std::string> letters = {"a", "b", "c", ".", "\u00e9", "\u00ea", "\u4e2d", "*"};
  const auto random_path = [&] {
    std::string path;
    for (std::size_t c = 1 + pick(4); c > 0; --c) {
      if (!path.empty()) path += '/';
      for (std::size_t n = 1 + pick(4); n > 0; --n) path += letters[pick(letters.size())];
    }
    return path;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lines;
    for (std::size_t n = 1 + pick(12); n > 0; --n) lines.push_back(random_line());
    const IgnoreList in_sets = list_of(lines, kAllInSets);
    const IgnoreList direct = list_of(lines, kAllDirect);
    for (int k = 0; k < 40; ++k) {
      const std::string path = random_path();
      for (const bool is_dir : {false, true}) {
        EXPECT_EQ(name_of(direct.verdict(path, is_dir)), name_of(in_sets.verdict(path, is_dir)))
            << "lines " << testing::PrintToString(lines) << ", path " << path << (is_dir ? " (folder)" : "");
      }
      EXPECT_EQ(name_of(direct.verdict_with_parents(path)), name_of(in_sets.verdict_with_parents(path)))
          << "lines " << testing::PrintToString(lines) << ", path " << path << " with parents";
    }
  }
}

// Ignore lists against git itself: random lines of many shapes (stars, `?` runs, classes, `**`
// folders, negations, folder-only and anchored lines, and the long `?` runs that are matched
// directly), asked about a tree of random files and folders, give the answers that
// `git check-ignore` gives, whichever way each line is matched.

// What git says of a path during a walk: a folder above it that is ignored hides it, whatever
// the lines say of the path itself (git never looks inside an ignored folder).
Verdict walk_verdict(const IgnoreList& list, const std::string& path, bool is_dir) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (list.verdict(path.substr(0, slash), true) == Verdict::Matched) return Verdict::Matched;
  }
  return list.verdict(path, is_dir);
}

class RandomIgnoreFiles {
 public:
  std::string line() {
    std::string text = pick(6) == 0 ? "!" : "";
    if (pick(5) == 0) text += '/';
    const std::size_t components = 1 + pick(3);
    for (std::size_t c = 0; c < components; ++c) {
      if (c > 0) text += '/';
      // not every component `**`: such a line hides all the others
      if (pick(6) == 0 && (c > 0 || components > 1) && !(c + 1 == components && text.ends_with("**/"))) {
        text += "**";
        continue;
      }
      if (pick(8) == 0) {
        // a run of `?` then a star and a tail, the shape whose automaton grows with the run
        text += std::string(3 + pick(30), '?') + "*" + std::to_string(pick(4));
        continue;
      }
      for (std::size_t n = 2 + pick(4); n > 0; --n) text += kAtoms[pick(kAtoms.size())];
    }
    if (pick(5) == 0) text += '/';
    return text;
  }

  std::string path() {
    std::string text;
    for (std::size_t c = 1 + pick(4); c > 0; --c) {
      if (!text.empty()) text += '/';
      const std::size_t length = pick(6) == 0 ? 3 + pick(40) : 1 + pick(6);
      // a name never starts with "." (no "." or ".." component)
      for (std::size_t n = 0; n < length; ++n) text += kLetters[pick(kLetters.size() - (n == 0 ? 1 : 0))];
    }
    return text;
  }

 private:
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

  // letters of the paths' names mostly, so that lines match some paths and not others
  inline static const std::vector<std::string> kAtoms = {"a", "b", "c",    "x1",   "1",     ".",
                                                         "?", "*", "[ab]", "[!a]", "[a-c]", "\\*"};
  static constexpr std::string_view kLetters = "abcx1.";
  std::mt19937 random_{11};
};

// The verdict that `git check-ignore -v -n` gives each path, in the order asked.
std::vector<Verdict> git_verdicts(const std::filesystem::path& repository, const std::vector<std::string>& paths) {
  std::string input;
  for (const auto& path : paths) input += path + '\0';
  const auto run = test_support::run_program({"git", "-C", repository.string(), "-c", "core.excludesFile=/dev/null",
                                              "check-ignore", "--no-index", "-v", "-n", "-z", "--stdin"},
                                             input);
  EXPECT_TRUE(run.started) << "git is needed for this test";
  // records of four fields: source, line number, pattern, path
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < run.output.size();) {
    const std::size_t end = run.output.find('\0', start);
    if (end == std::string::npos) break;
    fields.push_back(run.output.substr(start, end - start));
    start = end + 1;
  }
  std::vector<Verdict> verdicts;
  for (std::size_t k = 0; k + 3 < fields.size(); k += 4) {
    const std::string& pattern = fields[k + 2];
    verdicts.push_back(pattern.empty() ? Verdict::None : pattern.front() == '!' ? Verdict::Negated : Verdict::Matched);
  }
  return verdicts;
}

TEST(IgnoreListAgainstGit, RandomLinesGiveGitsAnswers) {
  const test_support::TempTree tree;
  const auto init = test_support::run_program({"git", "init", "-q", tree.root().string()});
  ASSERT_EQ(init.exit_code, 0) << "git is needed for this test";
  RandomIgnoreFiles random;
  for (int round = 0; round < 30; ++round) {
    // each round in a folder of its own, with its own .gitignore
    const std::string folder = fmt::format("r{}", round);
    std::vector<std::string> lines;
    for (int n = 0; n < 12; ++n) lines.push_back(random.line());
    std::string text;
    for (const auto& line : lines) text += line + '\n';
    tree.file(folder + "/.gitignore", text);

    // the files, and the folders that hold them; a path that is also a folder is a folder
    std::set<std::string> folders;
    std::vector<std::string> files;
    for (int n = 0; n < 60; ++n) files.push_back(random.path());
    for (const auto& file : files) {
      for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        folders.insert(file.substr(0, slash));
      }
    }
    std::vector<std::pair<std::string, bool>> asked;
    for (const auto& held : folders) asked.emplace_back(held, true);
    for (const auto& file : files) {
      if (folders.contains(file)) continue;
      tree.file(folder + "/" + file, "");
      asked.emplace_back(file, false);
    }
    std::vector<std::string> paths;
    for (const auto& [path, is_dir] : asked) paths.push_back(folder + "/" + path);
    const std::vector<Verdict> git = git_verdicts(tree.root(), paths);
    ASSERT_EQ(git.size(), paths.size()) << "git answered " << git.size() << " of " << paths.size() << " paths";

    for (const std::size_t direct_above_cost : {std::size_t{0}, std::size_t{96}, SIZE_MAX}) {
      IgnoreList::Builder builder({.with_parents = false, .direct_above_cost = direct_above_cost});
      for (const auto& line : lines) ASSERT_TRUE(builder.add_line(line).has_value()) << line;
      const auto list = std::move(builder).build();
      ASSERT_TRUE(list.has_value());
      for (std::size_t k = 0; k < paths.size(); ++k) {
        EXPECT_EQ(name_of(walk_verdict(*list, asked[k].first, asked[k].second)), name_of(git[k]))
            << "path " << paths[k] << (asked[k].second ? " (folder)" : "") << ", direct above cost "
            << direct_above_cost << ", lines:\n"
            << text;
      }
    }
  }
}

// The shape of line whose expression grows with its run of `?`: ten thousand lines of `**/`, 200
// `?` and `*N`, then one `!` line of the same shape, asked about names around the run's length
// (as files, and as folders that hide what they hold) give git's answers.
TEST(IgnoreListAgainstGit, LongRunsOfQuestionMarksGiveGitsAnswers) {
  const test_support::TempTree tree;
  const auto init = test_support::run_program({"git", "init", "-q", tree.root().string()});
  ASSERT_EQ(init.exit_code, 0) << "git is needed for this test";
  const std::string run = "**/" + std::string(200, '?');
  std::vector<std::string> lines;
  for (int n = 0; n < 10000; ++n) lines.push_back(fmt::format("{}*{}", run, n));
  lines.push_back("!" + run + "*k42");
  std::string text;
  for (const auto& line : lines) text += line + '\n';
  tree.file(".gitignore", text);

  std::vector<std::pair<std::string, bool>> asked;
  for (const std::size_t length : {190, 198, 199, 200, 201, 205}) {
    for (const char* end : {"7", "42", "k42", "9999", "10000", "x", ".py"}) {
      const std::string name = std::string(length, 'n') + end;
      tree.file("f/" + name, "");
      asked.emplace_back("f/" + name, false);
      tree.file("d/" + name + "/a.py", "");
      asked.emplace_back("d/" + name, true);
      asked.emplace_back("d/" + name + "/a.py", false);
    }
  }
  std::vector<std::string> paths;
  for (const auto& [path, is_dir] : asked) paths.push_back(path);
  const std::vector<Verdict> git = git_verdicts(tree.root(), paths);
  ASSERT_EQ(git.size(), paths.size()) << "git answered " << git.size() << " of " << paths.size() << " paths";
  // the names span every answer, so agreeing means something
  for (const Verdict verdict : {Verdict::None, Verdict::Matched, Verdict::Negated}) {
    EXPECT_NE(std::find(git.begin(), git.end(), verdict), git.end()) << name_of(verdict);
  }

  const IgnoreList list = list_of(lines, {.with_parents = false});
  for (std::size_t k = 0; k < paths.size(); ++k) {
    EXPECT_EQ(name_of(walk_verdict(list, asked[k].first, asked[k].second)), name_of(git[k]))
        << "path " << paths[k] << (asked[k].second ? " (folder)" : "");
  }
}

struct GlobSetCase {
  std::vector<std::string> globs;
  bool case_insensitive;
  std::string path;
  bool expected;
};

TEST(GlobSet, RuleDocumentGlobsMatchWholePathsAndCrossFolders) {
  const std::vector<GlobSetCase> cases = {
      {{"**/tests/**"}, false, "a/tests/b.py", true},
      {{"**/tests/**"}, false, "tests/b.py", true},
      {{"**/tests/**"}, false, "a/tests", false},
      {{"**/conftest.py"}, false, "conftest.py", true},
      {{"**/conftest.py"}, false, "a/b/conftest.py", true},
      {{"**/conftest.py"}, false, "a/xconftest.py", false},
      {{"*.py"}, false, "a/b.py", true},
      {{"a?b"}, false, "a/b", true},
      {{"**/api/**/schemas/requests/**/*.py"}, false, "svc/api/v1/schemas/requests/x/y.py", true},
      {{"**/api/**/schemas/requests/**/*.py"}, false, "svc/api/schemas/requests/y.py", true},
      {{"**/api/**/schemas/requests/**/*.py"}, false, "svc/api/schemas/responses/y.py", false},
      {{"*.TS"}, false, "a.ts", false},
      {{"*.TS"}, true, "a.ts", true},
      {{"\\*.ts"}, false, "*.ts", true},
      {{"\\*.ts"}, false, "a.ts", false},
      {{"[ab].ts", "*.js"}, false, "b.ts", true},
      {{"[ab].ts", "*.js"}, false, "x/c.js", true},
      {{"[ab].ts", "*.js"}, false, "c.ts", false},
      {{}, false, "a", false},
  };
  for (const auto& c : cases) {
    GlobSet::Builder builder;
    for (const auto& glob : c.globs) ASSERT_TRUE(builder.add(glob, c.case_insensitive).has_value()) << glob;
    const auto set = std::move(builder).build();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->is_match(c.path), c.expected) << testing::PrintToString(c.globs) << " " << c.path;
  }
}

TEST(GlobSet, AnUnclosedClassOrADanglingEscapeIsAnError) {
  GlobSet::Builder builder;
  const auto added = builder.add("src/[ab.py");
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().message, "unclosed character class: `[` has no closing `]`");
  const auto dangling = builder.add("x\\");
  ASSERT_FALSE(dangling.has_value());
  EXPECT_EQ(dangling.error().message, "dangling `\\` at the end of the glob: it escapes nothing");
  const auto set = std::move(builder).build();
  ASSERT_TRUE(set.has_value());
  EXPECT_TRUE(set->empty());
}

}  // namespace
