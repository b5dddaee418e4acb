// External configuration notices for the preview rule `cognitive-complexity`, whose tool
// needs a hook in prek.toml: a missing, broken, incomplete or complete project file, the
// notice rule switched off, and the path shown from a folder below the root.
#include "zarvek-lint/external_notices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_tree.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

const std::string kConfig = "select = [\"external-config\", \"cognitive-complexity\"]\npreview = true\n";
const std::string kExplain = "`zarvek explain cognitive-complexity`";

std::vector<zarvek_core::Diagnostic> notices_in(const std::filesystem::path& cwd) {
  WorkingFolder folder(cwd);
  auto session = build_lint_session(LintArgs{});
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return {};
  }
  return external_config_notices(*session);
}

TEST(ExternalConfigNotices, OneNoticePerFileThatLacksItsFragment) {
  struct Case {
    const char* name;
    std::optional<std::string> prek;  // none: no file
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"missing file", std::nullopt,
       "prek.toml does not exist, and complexipy needs it for `cognitive-complexity` (KTQ-110): " + kExplain +
           " shows what goes in it"},
      {"not TOML", "[[repos]\n",
       "prek.toml is not TOML, so zarvek cannot find the configuration of complexipy that `cognitive-complexity` "
       "(KTQ-110) needs: "},
      {"empty file", "",
       "prek.toml lacks the configuration of complexipy that `cognitive-complexity` (KTQ-110) needs: " + kExplain +
           " shows it"},
      {"another hook only", "[[repos]]\n[[repos.hooks]]\nid = \"ruff\"\n",
       "prek.toml lacks the configuration of complexipy that `cognitive-complexity` (KTQ-110) needs: " + kExplain +
           " shows it"},
      {"the hook among others",
       "top = 1\n[[repos]]\n[[repos.hooks]]\nid = \"ruff\"\n[[repos.hooks]]\nid = "
       "\"complexipy\"\nargs = [\"-x\"]\n",
       std::nullopt},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.file("zarvek.toml", kConfig);
    if (c.prek) tree.file("prek.toml", *c.prek);
    const auto notices = notices_in(tree.root());
    if (!c.message) {
      EXPECT_TRUE(notices.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(notices.size(), 1u) << c.name;
    const auto& notice = notices[0];
    EXPECT_EQ(notice.path, "prek.toml") << c.name;
    EXPECT_EQ(notice.rule, "external-config") << c.name;
    EXPECT_TRUE(notice.file_level) << c.name;
    EXPECT_EQ(notice.severity, zarvek_core::DiagnosticSeverity::Error) << c.name;
    // the TOML reader's own words follow the fixed part of the not-TOML message
    EXPECT_TRUE(notice.message.starts_with(*c.message)) << c.name << ": " << notice.message;
    if (std::string_view(c.name) != "not TOML") {
      EXPECT_EQ(notice.message, *c.message) << c.name;
    }
  }
}

// The project file is read below the root through its links only where they stay in the root,
// outside its `.git`; a problem in a file reached through a link is told without its text.
TEST(ExternalConfigNotices, AProjectFileReachedThroughALink) {
  const std::string hook = "[[repos]]\n[[repos.hooks]]\nid = \"complexipy\"\n";
  const std::string missing =
      "prek.toml does not exist, and complexipy needs it for `cognitive-complexity` (KTQ-110): " + kExplain +
      " shows what goes in it";
  const struct {
    const char* name;
    const char* target;  // of the link prek.toml
    const char* file;    // where the text below is put, relative to the temporary folder
    std::string text;
    std::optional<std::string> message;  // none: no notice
  } cases[] = {
      {"inside the root", "conf/prek.toml", "project/conf/prek.toml", hook, std::nullopt},
      {"inside the root, not TOML", "conf/prek.toml", "project/conf/prek.toml", "[[repos]\nSECRET = 1\n",
       "prek.toml is not TOML, so zarvek cannot find the configuration of complexipy that `cognitive-complexity` "
       "(KTQ-110) needs: the file is reached through a symbolic link and is not a valid TOML file (its text is not "
       "shown, as the link may lead to any file of the repository)"},
      {"into the root's .git", ".git/prek.toml", "project/.git/prek.toml", hook, missing},
      {"out of the root", "../outside/prek.toml", "outside/prek.toml", hook, missing},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.file("project/zarvek.toml", kConfig);
    tree.file(c.file, c.text);
    tree.link("project/prek.toml", c.target);
    const auto notices = notices_in(tree.root() / "project");
    if (!c.message) {
      EXPECT_TRUE(notices.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0].message, *c.message) << c.name;
  }
}

TEST(ExternalConfigNotices, NoneWhenTheNoticeRuleIsOff) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"cognitive-complexity\"]\npreview = true\n");
  EXPECT_TRUE(notices_in(tree.root()).empty());
}

TEST(ExternalConfigNotices, PathShownFromTheWorkingFolder) {
  TempTree tree;
  tree.file("zarvek.toml", kConfig + "[rules.external-config]\nseverity = \"info\"\n");
  tree.folder("a/b");
  const auto notices = notices_in(tree.root() / "a" / "b");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].path, "../../prek.toml");
  EXPECT_EQ(notices[0].severity, zarvek_core::DiagnosticSeverity::Info);
}

}  // namespace
