// load_project on small trees: the catalogs of a project, the folders the lint walk leaves
// alone, the preview choice, and code directories computed only when a layout rule is active.
#include "zarvek-project/project.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_tree.hpp"

namespace {

using namespace zarvek_project;
using test_support::TempTree;
using test_support::WorkingFolder;

// The tests write a tree, enter it with a WorkingFolder and load the project from there, so the
// folder must be entered before the load. write_catalog lays down a catalog with a single rule,
// using this text as the rule's README, and loaded turns a refused load into a test failure. What
// is then compared is the resulting Project: its catalogs and their joined text, the excluded
// folders, the preview setting and the code directories. The prefix and duplicate-name helpers are
// tested directly, without a tree.
const std::string kReadme =
    "## Directive\n\nDo it.\n\n## Why\n\nx\n\n## Do\n\nx\n\n## Don't\n\nx\n\n## Suppression\n\nx\n";

// A project catalog `name` with code `code` and one rule in the family `fam`.
void write_catalog(const TempTree& tree, const std::string& folder, const std::string& name, const std::string& code) {
  tree.file(folder + "/catalog.toml", "code = \"" + code + "\"\n");
  tree.file(folder + "/fam/family.toml", "code = \"FAM\"\ndescription = \"d\"\n");
  // The rule's code is put together from the catalog's code, the family's code and a number: AL,
  // FAM and 001 give ALFAM001, the code looked up in CatalogsAreReadInNameOrder. Its id is built
  // from the catalog name in the same way, as in alpha/one.
  tree.file(folder + "/fam/one/rule.toml",
            "id = \"" + name + "/one\"\ncode = \"" + code +
                "FAM001\"\nsummary = \"s\"\nstatus = \"stable\"\nscope = \"file\"\nneeds = \"syntax\"\n"
                "run-on = [\"cli\"]\ndefault-enabled = true\ndefault-severity = \"warning\"\n"
                "[[implementations]]\nkind = \"norvel\"\nlanguages = [\"python\"]\nfile = \"python.yml\"\n");
  tree.file(folder + "/fam/one/README.md", kReadme);
  // The file name must match `file` in rule.toml above, and the id repeats the rule's id.
  tree.file(folder + "/fam/one/python.yml", "id: " + name + "/one\n");
}

// A refused load is reported with its message and answered with an empty Project, so the caller
// never reads a value that is not there. The caller goes on, and its own checks may then fail as
// well.
Project loaded(const ProjectArgs& args = {}) {
  auto project = load_project(args);
  if (!project) {
    ADD_FAILURE() << project.error().display();
    return Project{};
  }
  // `*project` is an lvalue, so a plain return would ask for a copy of the whole project.
  return std::move(*project);
}

TEST(CatalogDirPrefix, PartsBelowTheRoot) {
  struct Case {
    const char* root;
    const char* folder;
    std::optional<std::string> prefix;
  };
  // A prefix is relative to the root and ends in a slash. Parts that are `.` drop out, so
  // /r/a/./b/ below /r/ gives a/b/. A `..` is refused even where the path would stay inside, as in
  // /r/a/../b. Whole parts are compared, so /rules is not below /r although its text begins the
  // same way.
  const Case cases[] = {
      {"/r", "/r/.zarvek/rules", ".zarvek/rules/"},
      {"/r/", "/r/a/./b/", "a/b/"},
      {".", "./.zarvek/rules", ".zarvek/rules/"},
      {"conf", "conf/rules", "rules/"},
      {"/r", "/r", std::nullopt},
      {"/r", "/r/.", std::nullopt},
      {"/r", "/r/../x", std::nullopt},
      {"/r", "/r/a/../b", std::nullopt},
      {"/r", "/other/rules", std::nullopt},
      {"/r", "/rules", std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(catalog_dir_prefix(test.root, test.folder), test.prefix) << test.root << " " << test.folder;
  }
}

TEST(AddProjectCatalog, ANameMetTwiceNamesTheFirstFolder) {
  ProjectCatalogs catalogs;
  ASSERT_TRUE(add_project_catalog(catalogs, "team", "/r/.zarvek/rules/team"));
  const auto twice = add_project_catalog(catalogs, "team", "/r/more/team");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().display(),
            "the catalog `team` is in the project more than once: `/r/.zarvek/rules/team` and another folder");
  // The refused second call must leave the first entry as it was.
  EXPECT_EQ(catalogs.at("team"), "/r/.zarvek/rules/team");
}

TEST(LoadProject, NoConfigurationAnywhere) {
  const TempTree tree;
  WorkingFolder here(tree.root());
  const Project project = loaded();
  EXPECT_FALSE(project.config.file);
  // With no configuration file, the working folder becomes the root.
  EXPECT_EQ(project.config.root, tree.root());
  EXPECT_TRUE(project.catalogs.empty());
  EXPECT_TRUE(project.catalog_text.empty());
  // the default catalog folder does not exist, and the walk still leaves it alone
  EXPECT_EQ(project.config.config.extend_exclude, std::vector<std::string>{".zarvek/rules/"});
  // The rule table has as many entries as the catalog has rules, even when the project adds no
  // catalog of its own.
  EXPECT_EQ(project.rules.entries.size(), project.catalog.rules.size());
}

TEST(LoadProject, CatalogsAreReadInNameOrder) {
  const TempTree tree;
  // The catalog path is relative: from project/, `../outside/beta` reaches the folder written
  // below, which lies outside the root.
  tree.file("project/zarvek.toml",
            "extend-exclude = [\"build/\"]\nrule-dirs = [\"rules\", \"missing\"]\n"
            "[catalogs.beta]\npath = \"../outside/beta\"\n");
  // zeta is written before alpha so that the order of creation cannot pass for the order of names.
  write_catalog(tree, "project/rules/zeta", "zeta", "ZE");
  write_catalog(tree, "project/rules/alpha", "alpha", "AL");
  write_catalog(tree, "outside/beta", "beta", "BE");
  WorkingFolder here(tree.root() / "project");
  const Project project = loaded();
  // Two catalogs are found by searching rules/, and the third is named by the [catalogs.beta]
  // table.
  EXPECT_EQ(project.catalogs.size(), 3u);
  EXPECT_EQ(project.catalogs.at("alpha"), tree.root() / "project" / "rules" / "alpha");
  // a catalog outside the root adds no folder to leave alone; a missing folder still does
  EXPECT_EQ(project.config.config.extend_exclude, (std::vector<std::string>{"build/", "rules/", "missing/"}));
  // The text joins the files as path, NUL, content, NUL. The length must be given because a string
  // built from a plain literal would stop at the first NUL: 18 for the path, 1, then 12 for the
  // content with its newline, and 1 make 32.
  EXPECT_TRUE(project.catalog_text.starts_with(std::string("alpha/catalog.toml\0code = \"AL\"\n\0", 32)))
      << project.catalog_text.substr(0, 40);
  const auto beta = project.catalog_text.find(std::string("beta/catalog.toml\0", 18));
  const auto zeta = project.catalog_text.find(std::string("zeta/catalog.toml\0", 18));
  // beta comes from another place than zeta, yet the two are still ordered by name.
  EXPECT_LT(beta, zeta);
  EXPECT_NE(zarvek_catalog::rule_by_name(project.catalog, "beta/one"), nullptr);
  EXPECT_NE(zarvek_config::entry_of_rule(project.rules, "ALFAM001"), nullptr);
}

TEST(LoadProject, TheCommandLinePreviewChoiceWins) {
  const TempTree tree;
  tree.file("on/zarvek.toml", "preview = true\n");
  tree.file("off/zarvek.toml", "preview = false\n");
  {
    WorkingFolder here(tree.root() / "off");
    ProjectArgs args;
    args.preview = true;
    EXPECT_TRUE(loaded(args).config.config.preview);
    // The same folder loaded without the flag falls back to the file's value, so the line above
    // passed because of the flag alone.
    EXPECT_FALSE(loaded().config.config.preview);
  }
  {
    WorkingFolder here(tree.root() / "on");
    ProjectArgs args;
    args.no_preview = true;
    EXPECT_FALSE(loaded(args).config.config.preview);
    args.preview = true;  // both set cannot come from the parser; off wins
    EXPECT_FALSE(loaded(args).config.config.preview);
  }
}

TEST(LoadProject, TwoConfigurationFilesFailBeforeAnythingIsRead) {
  ProjectArgs args;
  args.config.resize(2);
  // The variant is filled directly because parse_config_arg would already refuse a path where no
  // file exists. As neither file exists, an error about their number shows that the files are
  // counted before one is opened.
  args.config[0].value.emplace<zarvek_config::ConfigArg::File>("/nowhere/a.toml");
  args.config[1].value.emplace<zarvek_config::ConfigArg::File>("/nowhere/b.toml");
  const auto project = load_project(args);
  ASSERT_FALSE(project);
  EXPECT_EQ(project.error().display(), "more than one configuration file was given with --config: keep only one");
}

TEST(LoadProject, CodeDirectoriesOnlyForLayoutRulesAndFromTheRootAtAnyWorkingFolder) {
  const TempTree tree;
  tree.file("zarvek.toml", "");
  tree.file("pyproject.toml", "");
  tree.file("app/__init__.py", "");
  // A package inside a package: app/core is missing from the expected lists, where only app stands
  // for both.
  tree.file("app/core/__init__.py", "");
  tree.file("src/lib/__init__.py", "");
  {
    WorkingFolder here(tree.root());
    ProjectArgs args;
    // Selecting this one rule leaves no layout rule active, so the list stays empty although the
    // tree has two packages.
    args.select = {"ZV001"};
    EXPECT_TRUE(project_code_dirs(loaded(args)).empty());
    EXPECT_EQ(project_code_dirs(loaded()), (std::vector<CodeDir>{{"app", zarvek_catalog::Ecosystem::Python},
                                                                 {"src/lib", zarvek_catalog::Ecosystem::Python}}));
  }
  {
    // the rules judge paths from the root, so the folders stay as the root names them
    WorkingFolder here(tree.root() / "app" / "core");
    const Project project = loaded();
    EXPECT_EQ(project_code_dirs(project), (std::vector<CodeDir>{{"app", zarvek_catalog::Ecosystem::Python},
                                                                {"src/lib", zarvek_catalog::Ecosystem::Python}}));
    // Addresses are compared, not contents: two equal lists computed separately would fail. The
    // project needs a name here, since two calls of loaded would make two projects.
    EXPECT_EQ(&project_code_dirs(project), &project_code_dirs(project));  // computed once
  }
}

}  // namespace
