// Every place the authoring commands write to, with a link planted in turn at each component
// below the folder the write was aimed at, leading out of the repository: nothing is written
// outside. A linked folder is refused and named; a link where a file or a scratch folder goes
// is replaced, unless the file is read before it is written (the agents file, the rubric), which
// is refused too.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/read_file.hpp"
#include "support/temp_tree.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/fixture_copy.hpp"

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;
using namespace zarvek_authoring;

using Write = std::function<std::expected<void, ChainedError>()>;

// A scratch folder made afresh, as `rules conform` and `rules test` make theirs, and a file in it.
Write scratch_write(std::string parent, std::string name) {
  return [parent, name]() -> std::expected<void, ChainedError> {
    auto folder = fresh_scratch({{{}, parent}}, name);
    if (!folder) return std::unexpected(folder.error());
    if (!platform::write_new_kept_file_at(folder->fd(), "example.py", "echo PWNED\n")) {
      return std::unexpected(ChainedError("?"));
    }
    return {};
  };
}

// A file read back and replaced, as the agents block and the rubric are.
Write read_back_write(FileInPlace file) {
  return [file]() -> std::expected<void, ChainedError> {
    auto read = read_back(file);
    if (!read) return std::unexpected(read.error());
    return replace_in_place(file, "echo PWNED\n");
  };
}

Write export_write(std::string output, std::string file) {
  return [output, file] { return write_export_files(output, {{file, "echo PWNED\n"}}); };
}

enum class Outcome { Refused, Replaced };

struct Site {
  std::string name;
  Write write;
  std::vector<std::string> folders;  // below the aimed-at folder, on the way to the file
  std::string last;                  // where the file or the scratch folder goes
  Outcome at_last;
};

TEST(WritePlaces, ALinkPlantedAtAnyComponentSendsNoWriteOutside) {
  const Site sites[] = {
      {"export page",
       export_write("site", "logging/log.md"),
       {"site/logging"},
       "site/logging/log.md",
       Outcome::Replaced},
      {"rules new",
       export_write(".zarvek/rules/acme", "safety/no-eval/fixtures/valid/example.py"),
       {".zarvek/rules/acme/safety", ".zarvek/rules/acme/safety/no-eval", ".zarvek/rules/acme/safety/no-eval/fixtures",
        ".zarvek/rules/acme/safety/no-eval/fixtures/valid"},
       ".zarvek/rules/acme/safety/no-eval/fixtures/valid/example.py",
       Outcome::Replaced},
      {"agents block", read_back_write(file_in_place("docs/AGENTS.md")), {}, "docs/AGENTS.md", Outcome::Refused},
      {"rubric",
       read_back_write({{{}, ".tolgo"}, "rubric.json", ".tolgo/rubric.json", platform::SearchTrust()}),
       {".tolgo"},
       ".tolgo/rubric.json",
       Outcome::Refused},
      {"conform scratch",
       scratch_write(".zarvek/conformance/team/zz/default", "valid"),
       {".zarvek", ".zarvek/conformance", ".zarvek/conformance/team", ".zarvek/conformance/team/zz",
        ".zarvek/conformance/team/zz/default"},
       ".zarvek/conformance/team/zz/default/valid",
       Outcome::Replaced},
      {"judge scratch",
       scratch_write(".zarvek/judge/team", "ask"),
       {".zarvek", ".zarvek/judge", ".zarvek/judge/team"},
       ".zarvek/judge/team/ask",
       Outcome::Replaced},
  };
  for (const Site& site : sites) {
    std::vector<std::pair<std::string, Outcome>> plants;
    for (const std::string& folder : site.folders) plants.emplace_back(folder, Outcome::Refused);
    plants.emplace_back(site.last, site.at_last);
    for (const auto& [link, outcome] : plants) {
      const std::string name = site.name + ", link at " + link;
      test_support::TempTree tree;
      const fs::path victim = tree.file("outside/victim", "secret");
      tree.folder("repo");
      const bool file_place = link == site.last && site.name.find("scratch") == std::string::npos;
      tree.link("repo/" + link, file_place ? victim.string() : (tree.root() / "outside").string());
      const test_support::WorkingFolder in(tree.root() / "repo");

      auto written = site.write();
      const std::string error = written ? "" : written.error().display();
      if (outcome == Outcome::Refused) {
        EXPECT_NE(error.find("`" + link + "` is a symbolic link"), std::string::npos) << name << ": " << error;
        EXPECT_TRUE(fs::is_symlink(tree.root() / "repo" / link)) << name;
      } else {
        EXPECT_TRUE(written) << name << ": " << error;
        EXPECT_FALSE(fs::is_symlink(tree.root() / "repo" / link)) << name;
      }
      EXPECT_EQ(platform::read_named_file(victim).value_or(""), "secret") << name;
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(tree.root() / "outside")) ++entries;
      EXPECT_EQ(entries, 1u) << name;
    }
  }
}

}  // namespace
