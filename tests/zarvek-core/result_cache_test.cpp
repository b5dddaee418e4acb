// The result cache on disk: the file's exact form, the forms the reader accepts and refuses,
// per-file keys against b3sum, the fingerprint, saving by rename, the cache folder with its
// ".gitignore", and links or files planted where the cache writes.
#include "zarvek-core/cache/result_cache.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_tree.hpp"
#include "zarvek-core/cache/cache_key.hpp"

namespace {

using namespace zarvek_core;
namespace fs = std::filesystem;

Diagnostic finding() {
  Diagnostic d;
  d.path = "src/a.py";
  d.rule = "no-utils";
  d.severity = DiagnosticSeverity::Warning;
  d.start = 3;
  d.end = 7;
  d.line = 1;
  d.column = 4;
  d.end_line = 2;
  d.end_column = 1;
  d.message = "Say \"no\"\n";
  return d;
}

const std::string kKey = std::string(64, 'a');
const std::string kFindingJson =
    R"({"path":"src/a.py","rule":"no-utils","severity":"Warning","start":3,"end":7,"line":1,"column":4,)"
    R"("end_line":2,"end_column":1,"file_level":false,"message":"Say \"no\"\n"})";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(CacheFile, WritesTheCompactForm) {
  CacheEntries entries;
  entries[kKey] = {finding()};
  EXPECT_EQ(write_cache_json("fp", entries),
            R"({"fingerprint":"fp","entries":{")" + kKey + R"(":[)" + kFindingJson + "]}}");
  EXPECT_EQ(write_cache_json("fp", {}), R"({"fingerprint":"fp","entries":{}})");
}

TEST(CacheFile, ReadsWhatItWritesAndEquivalentForms) {
  CacheEntries entries;
  entries[kKey] = {finding(), finding()};
  entries["other"] = {};
  const auto round = read_cache_json(write_cache_json("fp", entries));
  ASSERT_TRUE(round);
  EXPECT_EQ(round->fingerprint, "fp");
  EXPECT_EQ(round->entries, entries);

  const std::string as_array = R"(["fp",{"k":[["src/a.py","no-utils","Warning",3,7,1,4,2,1,false,"Say \"no\"\n"]]}])";
  const std::string reordered = " \r\n\t{\"extra\":[1,{\"x\":null}],\"entries\":{\"k\":[" +
                                std::string(R"({"message":"Say \"no\"\n","file_level":false,"end_column":1,"x":2,)") +
                                R"("end_line":2,"column":4,"line":1,"end":7,"start":3,"severity":"Warning",)"
                                R"("rule":"no-utils","path":"src/a.py"}]},"fingerprint":"fp"} )";
  for (const std::string& text : {as_array, reordered}) {
    const auto stored = read_cache_json(text);
    ASSERT_TRUE(stored) << text;
    ASSERT_EQ(stored->entries.size(), 1u);
    EXPECT_EQ(stored->entries.at("k"), std::vector<Diagnostic>{finding()}) << text;
  }

  // the written form with a key written twice keeps the later findings, as any other form
  // does; a member after the written form is read as in any other form
  const std::string key_twice = R"({"fingerprint":"fp","entries":{"k":[],"k":[)" + kFindingJson + "]}}";
  const std::string member_after = R"({"fingerprint":"fp","entries":{"k":[)" + kFindingJson + R"(]},"x":{}})";
  for (const std::string& text : {key_twice, member_after}) {
    const auto stored = read_cache_json(text);
    ASSERT_TRUE(stored) << text;
    EXPECT_EQ(stored->entries, (CacheEntries{{"k", {finding()}}})) << text;
  }

  const auto defaults = read_cache_json(
      R"({"fingerprint":"f","entries":{"k":[{"path":"p","rule":"r","severity":"Error","start":0,"end":0,"line":1,"column":1,"message":"m"}]}})");
  ASSERT_TRUE(defaults);
  const Diagnostic& d = defaults->entries.at("k").front();
  EXPECT_EQ(d.end_line, 0u);
  EXPECT_EQ(d.end_column, 0u);
  EXPECT_FALSE(d.file_level);
}

TEST(CacheFile, RefusesAnythingElseAsAWhole) {
  const std::string good = write_cache_json("fp", CacheEntries{{kKey, {finding()}}});
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"lower-case severity", replaced("\"Warning\"", "\"warning\"")},
      {"negative number", replaced("\"start\":3", "\"start\":-3")},
      {"fractional number", replaced("\"start\":3", "\"start\":3.0")},
      {"too large number", replaced("\"start\":3", "\"start\":18446744073709551616")},
      {"trailing text", good + "x"},
      {"missing column", replaced(",\"column\":4", "")},
      {"repeated member", replaced("\"line\":1", "\"line\":1,\"line\":1")},
      {"missing fingerprint", R"({"entries":{}})"},
      {"repeated entries", R"({"fingerprint":"f","entries":{},"entries":{}})"},
      {"entries not an object", R"({"fingerprint":"f","entries":[]})"},
      {"findings not an array", R"({"fingerprint":"f","entries":{"k":{}}})"},
      {"ten-element finding", R"(["f",{"k":[["p","r","Hint",0,0,1,1,1,1,false]]}])"},
      {"three-element stored", R"(["f",{},1])"},
      {"file_level not a bool", replaced("\"file_level\":false", "\"file_level\":0")},
      {"not JSON", "lint-cache"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(read_cache_json(text)) << name;
}

TEST(CacheKey, IsBlake3OfThePathsZerosAndBytes) {
  const std::string bytes = "print('hi')\n";
  const std::string zero(1, '\0');
  const std::string expected =
      test_support::run_program({"b3sum", "--no-names"}, "a.py" + zero + "src/a.py" + zero + bytes)
          .output.substr(0, 64);
  EXPECT_EQ(cache_file_key("a.py", "src/a.py", bytes), expected);
  EXPECT_NE(cache_file_key("./a.py", "src/a.py", bytes), expected);  // the path shown is not normalised
  // the same path shown from another folder is another file, which other rules may judge
  EXPECT_NE(cache_file_key("a.py", "app/a.py", bytes), expected);
  EXPECT_EQ(cache_file_key("x", "x", "").size(), 64u);
  // a binary file, whose bytes are not read, is keyed apart from an empty file at its path
  const std::string binary =
      test_support::run_program({"b3sum", "--no-names"}, "a.py" + zero + "src/a.py\1").output.substr(0, 64);
  EXPECT_EQ(cache_file_key("a.py", "src/a.py", "", true), binary);
  EXPECT_NE(cache_file_key("a.py", "src/a.py", "", true), cache_file_key("a.py", "src/a.py", ""));
}

TEST(RunFingerprint, PiecesAreDelimitedByTheirLengths) {
  auto of = [](std::vector<std::string_view> pieces) {
    RunFingerprint fingerprint;
    for (const std::string_view piece : pieces) fingerprint.add(piece);
    return fingerprint.finish();
  };
  EXPECT_EQ(of({"ab", "c"}), of({"ab", "c"}));
  EXPECT_NE(of({"ab", "c"}), of({"a", "bc"}));
  EXPECT_NE(of({"abc"}), of({"ab", "c"}));
  EXPECT_NE(of({""}), of({}));
  EXPECT_EQ(of({}).size(), 64u);
}

TEST(ResultCache, SavesAndReopens) {
  test_support::TempTree temp;
  const fs::path folder = temp.root() / "deep/cache";
  ResultCache cache = open_result_cache(CacheFolder{folder, {}}, "fp");
  EXPECT_TRUE(cache.entries.empty());
  EXPECT_EQ(cache.path, folder / "lint-cache.json");
  cache.entries[kKey] = {finding()};
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_EQ(read_file(folder / ".gitignore"), "*\n");
  EXPECT_EQ(read_file(folder / "lint-cache.json"), write_cache_json("fp", cache.entries));
  EXPECT_EQ(open_result_cache(CacheFolder{folder, {}}, "fp").entries, cache.entries);
  EXPECT_TRUE(open_result_cache(CacheFolder{folder, {}}, "other").entries.empty());
  EXPECT_TRUE(open_result_cache(CacheFolder{folder, {}}, "f").entries.empty());
  // only the two files: no temporary file is left
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(ResultCache, SavingSweepsTheTemporaryFilesOfEndedRuns) {
  test_support::TempTree temp;
  const auto touch = [&](const std::string& name, bool old) {
    std::ofstream(temp.root() / name) << "{";
    if (old) fs::last_write_time(temp.root() / name, fs::file_time_type::clock::now() - std::chrono::hours(2));
  };
  struct Case {
    std::string name;
    bool old;
    bool swept;
  };
  // 4194305 is above the largest process id Linux hands out: no process has it
  const Case cases[] = {
      {"lint-cache.json.4194305.0.tmp", false, true},                       // its process is gone
      {"lint-cache.json.1.3.tmp", false, false},                            // a running process may be saving
      {"lint-cache.json.1.4.tmp", true, true},                              // too old to be a save under way
      {fmt::format("lint-cache.json.{}.99.tmp", ::getpid()), true, false},  // this process's own
      {"lint-cache.json.x.0.tmp", true, false},                             // not a name the cache writes
      {"lint-cache.json.4194305.tmp", true, false},
      {"other.4194305.0.tmp", true, false},
  };
  for (const Case& c : cases) touch(c.name, c.old);
  ASSERT_TRUE(save_result_cache(open_result_cache(CacheFolder{temp.root(), {}}, "fp")));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(temp.root() / c.name), !c.swept) << c.name;
}

TEST(ResultCache, ExistingFolderGetsNoGitignore) {
  test_support::TempTree temp;
  ASSERT_TRUE(save_result_cache(open_result_cache(CacheFolder{temp.root(), {}}, "fp")));
  EXPECT_FALSE(fs::exists(temp.root() / ".gitignore"));
  EXPECT_EQ(read_file(temp.root() / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
}

TEST(ResultCache, UnusableFileIsEmptyAndReplaced) {
  test_support::TempTree temp;
  std::ofstream(temp.root() / "lint-cache.json") << R"({"fingerprint":"fp","entries":{"k":[)";
  ResultCache cache = open_result_cache(CacheFolder{temp.root(), {}}, "fp");
  EXPECT_TRUE(cache.entries.empty());
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_EQ(read_file(temp.root() / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
}

TEST(ResultCache, FileThatHoldsTheEntriesIsNotWrittenAgain) {
  test_support::TempTree temp;
  const fs::path file = temp.root() / "lint-cache.json";
  // written by another serialiser: blanks, the finding as an array
  const std::string loose = R"({ "entries": { ")" + kKey +
                            R"(": [["src/a.py","no-utils","Warning",3,7,1,4,2,1,false,"Say \"no\"\n"]] },)"
                            R"( "fingerprint": "fp" })";
  std::ofstream(file) << loose;
  ResultCache cache = open_result_cache(CacheFolder{temp.root(), {}}, "fp");
  EXPECT_TRUE(cache.entries_saved);
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_EQ(read_file(file), loose);

  // another fingerprint, or entries that are not the file's, are written
  ResultCache other = open_result_cache(CacheFolder{temp.root(), {}}, "other");
  EXPECT_FALSE(other.entries_saved);
  ASSERT_TRUE(save_result_cache(other));
  EXPECT_EQ(read_file(file), R"({"fingerprint":"other","entries":{}})");
  fs::remove(file);
  ResultCache missing = open_result_cache(CacheFolder{temp.root(), {}}, "fp");
  EXPECT_FALSE(missing.entries_saved);
  ASSERT_TRUE(save_result_cache(missing));
  EXPECT_EQ(read_file(file), R"({"fingerprint":"fp","entries":{}})");
}

TEST(ResultCache, GitignoreMadeByAnotherRunIsFine) {
  test_support::TempTree temp;
  const fs::path folder = temp.root() / "cache";
  ASSERT_TRUE(ensure_cache_dir(CacheFolder{folder, {}}));
  fs::remove(folder / "lint-cache.json");
  ResultCache cache = open_result_cache(CacheFolder{folder, {}}, "fp");
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_EQ(read_file(folder / ".gitignore"), "*\n");
}

// A guarded folder that another user made beforehand, in a folder that is not theirs, is
// neither read nor written: the save writes nothing and is no error; the trust warns once.
TEST(ResultCache, AGuardedFolderOfAnotherUserIsPassedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to other users needs root";
  constexpr uid_t kOther = 12345;
  test_support::TempTree temp;
  const fs::path planted = temp.root() / ".zarvek/cache";
  fs::create_directories(planted);
  std::ofstream(planted / "lint-cache.json") << write_cache_json("fp", CacheEntries{});
  ASSERT_EQ(::chown((temp.root() / ".zarvek").c_str(), kOther, kOther), 0);
  std::vector<std::string> warnings;
  const platform::SearchTrust trust({temp.root()}, [&](std::string_view message) { warnings.emplace_back(message); });
  ResultCache cache = open_result_cache(CacheFolder{temp.root(), ".zarvek/cache", trust}, "fp");
  EXPECT_FALSE(cache.entries_saved);
  cache.entries[kKey] = {finding()};
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_EQ(read_file(planted / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          fmt::format("`{}/.zarvek` belongs to uid 12345, not to you or to root, so it is passed over",
                                      temp.root().string())}));
  // given to root, it is the cache folder again
  ASSERT_EQ(::chown((temp.root() / ".zarvek").c_str(), 0, 0), 0);
  ASSERT_TRUE(save_result_cache(cache));
  EXPECT_NE(read_file(planted / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
}

// A project root of another user holds the cache only when that user controls the linted tree
// (owns it or a folder above it); otherwise the cache is neither made, read nor written there,
// so that they cannot read the paths and findings of the run, and the trust warns once.
TEST(ResultCache, TheCacheIsKeptOnlyInAFolderOfATrustedOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to other users needs root";
  constexpr uid_t kOther = 12345;
  struct Case {
    const char* linted;
    bool kept;
  };
  const Case cases[] = {
      {"mine", false},
      {"theirs", true},
      {"theirs/rootgen", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linted);
    test_support::TempTree temp;
    fs::create_directories(temp.root() / "theirs/rootgen");
    fs::create_directories(temp.root() / "mine");
    ASSERT_EQ(::chown((temp.root() / "theirs").c_str(), kOther, kOther), 0);
    std::vector<std::string> warnings;
    const platform::SearchTrust trust({temp.root() / c.linted},
                                      [&](std::string_view message) { warnings.emplace_back(message); });
    const CacheFolder folder{temp.root() / "theirs", ".zarvek/cache", trust};
    ResultCache cache = open_result_cache(folder, "fp");
    cache.entries[kKey] = {finding()};
    ASSERT_TRUE(save_result_cache(cache));
    ASSERT_TRUE(save_result_cache(open_result_cache(folder, "fp")));
    EXPECT_EQ(fs::exists(temp.root() / "theirs/.zarvek/cache/lint-cache.json"), c.kept);
    const std::vector<std::string> warned =
        c.kept ? std::vector<std::string>{}
               : std::vector<std::string>{fmt::format(
                     "`{}/theirs` belongs to uid 12345, not to you or to root, so the result cache is not kept there",
                     temp.root().string())};
    EXPECT_EQ(warnings, warned);
    if (c.kept) continue;
    // nor is a cache folder of root's there read or written, where its owner could read it
    fs::create_directories(temp.root() / "theirs/.zarvek/cache");
    std::ofstream(temp.root() / "theirs/.zarvek/cache/lint-cache.json") << write_cache_json("fp", CacheEntries{});
    ResultCache again = open_result_cache(folder, "fp");
    EXPECT_FALSE(again.entries_saved);
    again.entries[kKey] = {finding()};
    ASSERT_TRUE(save_result_cache(again));
    EXPECT_EQ(read_file(temp.root() / "theirs/.zarvek/cache/lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
  }
}

TEST(ResultCache, LinksAreFollowedOnlyInTheTrustedPart) {
  test_support::TempTree temp;
  const fs::path elsewhere = temp.root() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "lint-cache.json") << write_cache_json("fp", CacheEntries{{kKey, {finding()}}});
  fs::create_directory_symlink(elsewhere, temp.root() / "linked");

  // A link in the guarded part, as the folder itself or above it: refused, nothing written there.
  for (const CacheFolder& folder : {CacheFolder{temp.root(), "linked"}, CacheFolder{temp.root(), "linked/sub"}}) {
    ResultCache cache = open_result_cache(folder, "fp");
    EXPECT_TRUE(cache.entries.empty()) << folder.guarded;
    const auto saved = save_result_cache(cache);
    ASSERT_FALSE(saved) << folder.guarded;
    EXPECT_EQ(saved.error().display(), "cannot create " + folder.path().string() + ": `" +
                                           (temp.root() / "linked").string() +
                                           "` is a symbolic link, which is not followed");
  }
  EXPECT_FALSE(fs::exists(elsewhere / "sub"));
  EXPECT_FALSE(fs::exists(elsewhere / ".gitignore"));

  // The same link in the trusted part is the user's own path: read and written through.
  const CacheFolder trusted{temp.root() / "linked", {}};
  ResultCache through = open_result_cache(trusted, "fp");
  EXPECT_EQ(through.entries.size(), 1u);
  through.entries.clear();
  through.entries_saved = false;
  ASSERT_TRUE(save_result_cache(through));
  EXPECT_EQ(read_file(elsewhere / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
  // and a guarded part below a linked trusted one is made in the link's target
  ASSERT_TRUE(save_result_cache(open_result_cache(CacheFolder{temp.root() / "linked", ".zarvek/cache"}, "fp")));
  EXPECT_EQ(read_file(elsewhere / ".zarvek/cache/.gitignore"), "*\n");
  ASSERT_TRUE(ensure_cache_dir(CacheFolder{temp.root() / "linked/new", {}}));
  EXPECT_EQ(read_file(elsewhere / "new/.gitignore"), "*\n");

  // The cache file is a link: not read, and the save replaces the link, not its target.
  const fs::path folder = temp.root() / "cache";
  fs::create_directories(folder);
  fs::create_symlink(elsewhere / "lint-cache.json", folder / "lint-cache.json");
  for (const CacheFolder& where : {CacheFolder{folder, {}}, CacheFolder{temp.root(), "cache"}}) {
    ResultCache cache = open_result_cache(where, "other");
    EXPECT_TRUE(cache.entries.empty());
    cache.entries[kKey] = {finding()};
    ASSERT_TRUE(save_result_cache(cache));
    EXPECT_FALSE(fs::is_symlink(folder / "lint-cache.json"));
    EXPECT_EQ(read_file(elsewhere / "lint-cache.json"), R"({"fingerprint":"fp","entries":{}})");
    fs::remove(folder / "lint-cache.json");
    fs::create_symlink(elsewhere / "lint-cache.json", folder / "lint-cache.json");
  }

  // A planted temporary name or ".gitignore" link is not written through.
  const fs::path fresh = temp.root() / "fresh";
  ASSERT_TRUE(ensure_cache_dir(CacheFolder{fresh, {}}));
  fs::remove(fresh / ".gitignore");
  fs::create_symlink(elsewhere / "planted", fresh / ".gitignore");
  ASSERT_TRUE(ensure_cache_dir(CacheFolder{fresh, {}}));
  EXPECT_FALSE(fs::exists(elsewhere / "planted"));
}

TEST(ResultCache, FifoInPlaceOfTheFileIsNotWaitedOn) {
  test_support::TempTree temp;
  ASSERT_EQ(::mkfifo((temp.root() / "lint-cache.json").c_str(), 0600), 0);
  EXPECT_TRUE(open_result_cache(CacheFolder{temp.root(), {}}, "fp").entries.empty());
}

TEST(ResultCache, FailuresNameThePathAndWrapTheSystemError) {
  test_support::TempTree temp;
  std::ofstream(temp.root() / "file") << "x";
  const auto not_a_folder = ensure_cache_dir(CacheFolder{temp.root() / "file/cache", {}});
  ASSERT_FALSE(not_a_folder);
  EXPECT_EQ(not_a_folder.error().display(),
            "cannot create " + (temp.root() / "file/cache").string() + ": Not a directory");

  const auto empty = save_result_cache(open_result_cache(CacheFolder{"", {}}, "fp"));
  ASSERT_FALSE(empty);
  EXPECT_FALSE(fs::exists("lint-cache.json"));
  EXPECT_FALSE(fs::exists(".gitignore") && read_file(".gitignore") == "*\n");

  // The rename cannot replace a folder: the error names the cache file, and no temporary is left.
  const fs::path blocked = temp.root() / "blocked";
  fs::create_directories(blocked / "lint-cache.json/inside");
  const auto renamed = save_result_cache(open_result_cache(CacheFolder{blocked, {}}, "fp"));
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().display(), "cannot write " + (blocked / "lint-cache.json").string() + ": Is a directory");
  EXPECT_EQ(std::distance(fs::directory_iterator(blocked), fs::directory_iterator()), 1);

  if (::geteuid() != 0) {  // permissions bind everyone but root
    const fs::path locked = temp.root() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto saved = save_result_cache(open_result_cache(CacheFolder{locked, {}}, "fp"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().display(), "cannot write " + (locked / "lint-cache.json").string() + ": Permission denied");
    fs::permissions(locked, fs::perms::owner_all);
  }
}

}  // namespace
