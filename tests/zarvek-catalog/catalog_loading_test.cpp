// The catalog loader on small in-memory catalogs: which files it takes, every issue of its
// stages in their order, and the catalog it builds.
#include "zarvek-catalog/catalog_loading.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_catalog;

// Hands the catalog loader hand-built lists of paths with their texts and compares the issues, or
// the catalog, that come back. The helpers write valid families and rules; a test then swaps the
// text of a file or adds a stray one, and the expected issues follow from that change. Some tests
// go through issues_of, which keeps the display text of what load_catalog_files reports. Others
// call catalog_from_files, which gives either a catalog or an error that carries the issues. Where
// a whole list is compared, the order of the issues counts and an extra one fails the test.
const std::string kReadme =
    "## Directive\n\nDo it.\n\n## Why\n\nx\n\n## Do\n\nx\n\n## Don't\n\nx\n\n## Suppression\n\nx\n";
// The README template of a rule without a family: it has no `Do` and `Don't` sections, which
// kReadme, used for the rules of a family, does have.
const std::string kOwnReadme = "## Directive\n\nDo it.\n\n## Why\n\nx\n\n## Suppression\n\nx\n";

// `more` lands ahead of the `[[implementations]]` header because in TOML a key after a table
// header belongs to that table. Top-level keys such as `aliases` therefore have to come in through
// `more`, each with its own line break, while text appended to the result can only extend the
// implementation or open another table.
std::string rule_toml(const std::string& id, const std::string& code, const std::string& more = "") {
  return "id = \"" + id + "\"\ncode = \"" + code +
         "\"\nsummary = \"s\"\nstatus = \"stable\"\nscope = \"file\"\nneeds = \"path\"\nrun-on = [\"cli\"]\n"
         "default-enabled = true\ndefault-severity = \"error\"\n" +
         more + "[[implementations]]\nkind = \"native\"\nlanguages = [\"*\"]\n";
}

std::string family_toml(const std::string& code) { return "code = \"" + code + "\"\ndescription = \"d\"\n"; }

// A family folder with one native rule per slug, codes numbered from 001.
std::vector<CatalogFile> family(const std::string& name, const std::string& code, const std::vector<std::string>& slugs,
                                const std::string& prefix = "ZV") {
  // Tests reach into this list by position, so its order matters: 0 is family.toml, and the slug
  // at i has its rule.toml at 2i + 1 and its README.md at 2i + 2. With two slugs the second
  // rule.toml is at 3. Without slugs the list holds family.toml alone.
  std::vector<CatalogFile> files = {{name + "/family.toml", family_toml(code)}};
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    // The fixed `00` gives three digits for up to nine slugs: the second slug of `STRUC` gets
    // ZVSTRUC002, but a tenth would get ZVSTRUC0010, and the loader wants exactly 3 digits.
    files.push_back(
        {name + "/" + slugs[i] + "/rule.toml", rule_toml(slugs[i], prefix + code + "00" + std::to_string(i + 1))});
    files.push_back({name + "/" + slugs[i] + "/README.md", kReadme});
  }
  return files;
}

// Parts are appended in the order given, without sorting or dropping duplicates, so a position
// within the first part is the same in the joined list.
std::vector<CatalogFile> joined(std::vector<std::vector<CatalogFile>> parts) {
  std::vector<CatalogFile> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Keeps the issues and drops the catalog that was built beside them. Without a context the files
// are loaded as the built-in catalog, with one as the catalog of a project. `base_rules` are rules
// from outside `files` that a `covered-by` may name.
std::vector<std::string> issues_of(const std::vector<CatalogFile>& files,
                                   const std::optional<CatalogContext>& context = std::nullopt,
                                   std::span<const Rule> base_rules = {}) {
  std::vector<CatalogIssue> issues;
  load_catalog_files(files, context, base_rules, issues);
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.display());
  return out;
}

TEST(CatalogLoading, AnEmptyListIsAnEmptyCatalog) {
  const auto catalog = catalog_from_files({});
  ASSERT_TRUE(catalog.has_value());
  EXPECT_TRUE(catalog->families.empty() && catalog->rules.empty() && catalog->events.empty() &&
              catalog->name_index.empty());
}

TEST(CatalogLoading, AWellFormedCatalog) {
  // The folders come as structure, zarvek, arch, so the sorted rules and families expected below
  // cannot simply echo the input order.
  const std::vector<CatalogFile> files = joined({
      {{"history.toml", "[[event]]\nversion = \"0.1.0\"\nrule = \"own\"\nstatus = \"stable\"\n"}},
      family("structure", "STRUC", {"no-utils", "big-files"}),
      {{"zarvek/own/rule.toml", rule_toml("own", "ZV001", "aliases = [\"own-alias\"]\n")},
       {"zarvek/own/README.md", kOwnReadme}},
      {{"arch/family.toml", family_toml("ARCH")},
       {"arch/layers/rule.toml",
        "id = \"layers\"\ncode = \"ZVARCH001\"\nsummary = \"s\"\nstatus = \"preview\"\nscope = \"file\"\n"
        "needs = \"syntax\"\nrun-on = []\ndefault-enabled = false\ndefault-severity = \"warning\"\n"
        "[[implementations]]\nkind = \"norvel\"\nlanguages = [\"python\"]\nfile = \"python.yml\"\n"},
       {"arch/layers/README.md", kReadme},
       {"arch/layers/python.yml", "id: layers\nlanguage: python\n"}},
  });
  const auto catalog = catalog_from_files(files);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().display();
  std::vector<std::string> codes;
  for (const Rule& rule : catalog->rules) codes.push_back(rule.code);
  // Codes sort as plain text: a digit comes before a letter, which puts ZV001 ahead of ZVARCH001.
  // The checks by position below rest on this order, with `own` at 0 and `layers` at 1.
  EXPECT_EQ(codes, (std::vector<std::string>{"ZV001", "ZVARCH001", "ZVSTRUC001", "ZVSTRUC002"}));
  ASSERT_EQ(catalog->families.size(), 2u);
  EXPECT_EQ(catalog->families[0].name, "arch");
  EXPECT_EQ(catalog->families[1].code, "STRUC");
  EXPECT_EQ(catalog->events.size(), 1u);
  EXPECT_EQ(rule_by_name(*catalog, "own-alias")->id, "own");
  // Rules under `zarvek/` sit in a folder without a family.toml, so they carry no family, and the
  // folder name is not used in its place.
  EXPECT_FALSE(catalog->rules[0].family.has_value());
  EXPECT_EQ(catalog->rules[0].readme, kOwnReadme);
  EXPECT_EQ(catalog->rules[1].family, "arch");
  // The rule holds the text of python.yml itself, stored with the implementation whose `file` key
  // names it.
  EXPECT_EQ(catalog->rules[1].implementations[0].file_text, "id: layers\nlanguage: python\n");
}

TEST(CatalogLoading, UnexpectedFiles) {
  const std::string unexpected =
      ": unexpected file: expected history.toml, <family>/family.toml or "
      "<family>/<slug>/{rule.toml,README.md,<implementation>.yml,<script>.py|.js|.mjs,config/<file>.toml}";
  // `fam/slug/.py` has no line in the expected issues: a script name with nothing before the dot
  // still passes, and a script that no implementation names is not reported here. `config/.toml`
  // passes the path check as well, but is reported later because no implementation points to it.
  const std::vector<CatalogFile> files = joined({
      family("fam", "FAM", {"slug"}),
      {{"README.md", ""},
       {"fam/README.md", ""},
       {"fam/slug/notes.txt", ""},
       {"fam/slug/rule.yaml", ""},
       {"fam/slug/fixtures/valid/x.py", ""},
       {"fam/slug/config/x.json", ""},
       {"fam/slug/.py", ""},
       {"fam/slug/config/.toml", ""},
       {"/family.toml", family_toml("EMPTY")}},
  });
  // The unexpected files come first, in the order of the input. The folder name and the unused
  // config file follow, as they are only looked at once all paths have been sorted into kinds.
  EXPECT_EQ(issues_of(files), (std::vector<std::string>{
                                  "README.md" + unexpected,
                                  "fam/README.md" + unexpected,
                                  "fam/slug/notes.txt" + unexpected,
                                  "fam/slug/rule.yaml" + unexpected,
                                  "fam/slug/fixtures/valid/x.py" + unexpected,
                                  "fam/slug/config/x.json" + unexpected,
                                  // the empty folder name is a family folder of its own
                                  "/family.toml: folder `` must be a kebab-case family name",
                                  "fam/slug/config/.toml: no implementation names this file with `config`",
                              }));
  // history.toml belongs to the built-in catalog alone. The same path that loads without a context
  // is an unexpected file once a project context is given.
  EXPECT_EQ(issues_of({{"history.toml", ""}}, CatalogContext{"team", "TM"}),
            std::vector<std::string>{"history.toml" + unexpected});
}

TEST(CatalogLoading, FamilyFolders) {
  struct Case {
    std::string name;
    std::vector<CatalogFile> files;
    std::optional<CatalogContext> context;
    // An empty list means that the files must load without a single issue.
    std::vector<std::string> issues;
  };
  // The context decides what `zarvek/` means: in the built-in catalog it must not have a
  // family.toml, in a project it is an ordinary folder that needs one. A family.toml is read key
  // by key and reading stops at the first problem, so `name` before `code = 1` gives the unknown
  // field, and the reverse order gives the wrong type. Checks made after reading add up instead,
  // as with `FA1` and `extends`. For repeated codes, the duplicate `c` is told first, then each
  // pair of a shorter and a longer code; equal codes do not count as prefixes of each other.
  const std::vector<Case> cases = {
      {"not kebab-case",
       family("Structure", "STRUC", {}),
       std::nullopt,
       {"Structure/family.toml: folder `Structure` must be a kebab-case family name"}},
      {"own folder with a family.toml",
       family("zarvek", "ZZ", {}),
       std::nullopt,
       {"zarvek/family.toml: `zarvek/` holds the linter's own rules and takes no family.toml"}},
      {"own folder name in a project catalog", family("zarvek", "ZZ", {}), CatalogContext{"team", "TM"}, {}},
      {"own folder without a family.toml in a project catalog",
       {{"zarvek/x/rule.toml", rule_toml("team/x", "TM001")}, {"zarvek/x/README.md", kOwnReadme}},
       CatalogContext{"team", "TM"},
       {"zarvek/family.toml: folder `zarvek` has no family.toml",
        "zarvek/x/rule.toml: implementation 0: `team/x` is native, and the code of a native rule is in zarvek-core: "
        "a catalog of a project takes the other kinds"}},
      {"no family.toml",
       {{"fam/x/rule.toml", rule_toml("x", "ZV001")}, {"fam/x/README.md", kOwnReadme}},
       std::nullopt,
       {"fam/family.toml: folder `fam` has no family.toml (only `zarvek/` is exempt)"}},
      {"bad code and extends",
       {{"fam/family.toml", "code = \"FA1\"\ndescription = \"d\"\nextends = \"x\"\n"}},
       std::nullopt,
       {"fam/family.toml: family code `FA1` must be one or more letters A-Z (a digit or a separator breaks `noqa` "
        "parsing)",
        "fam/family.toml: `extends` is for a family of a catalog of a project: the built-in catalog has no family to "
        "extend"}},
      {"empty code",
       {{"fam/family.toml", family_toml("")}},
       std::nullopt,
       {"fam/family.toml: family code `` must be one or more letters A-Z (a digit or a separator breaks `noqa` "
        "parsing)"}},
      {"unknown key",
       {{"fam/family.toml", "name = \"x\"\ncode = 1\n"}},
       std::nullopt,
       {"fam/family.toml: unknown field `name`, expected one of `code`, `description`, `extends`"}},
      {"not a string",
       {{"fam/family.toml", "code = 1\nname = \"x\"\n"}},
       std::nullopt,
       {"fam/family.toml: invalid type: integer `1`, expected a string"}},
      {"a description of more than one line, or with another control character",
       {{"fam/family.toml", "code = \"FAM\"\ndescription = \"one\\ntwo\"\n"},
        {"esc/family.toml", "code = \"ESC\"\ndescription = \"red \\u001b[31m\"\n"},
        {"ok/family.toml", "code = \"OK\"\ndescription = \"caf\u00e9 \u2014 fine\"\n"}},
       std::nullopt,
       {"esc/family.toml: `description` must be one line of text, without a line break, a tab or another control "
        "character",
        "fam/family.toml: `description` must be one line of text, without a line break, a tab or another control "
        "character"}},
      {"missing code",
       {{"fam/family.toml", "description = \"d\"\n"}},
       std::nullopt,
       {"fam/family.toml: missing field `code`"}},
      {"missing description",
       {{"fam/family.toml", "code = \"FAM\"\n"}},
       std::nullopt,
       {"fam/family.toml: missing field `description`"}},
      {"codes that repeat or are prefixes",
       joined({family("a", "AB", {}), family("b", "ABC", {}), family("c", "AB", {})}),
       std::nullopt,
       {"c/family.toml: family code `AB` is already used by `a`",
        "a/family.toml: family code `AB` is a text prefix of `ABC` (`b`): selecting `ZVAB` would be ambiguous",
        "c/family.toml: family code `AB` is a text prefix of `ABC` (`b`): selecting `ZVAB` would be ambiguous"}},
  };
  // The expectation does not stop the loop, so each case is tried even after one fails, and the
  // name tells which one did.
  for (const auto& c : cases) EXPECT_EQ(issues_of(c.files, c.context), c.issues) << c.name;

  // a family.toml that does not read leaves the folder without a family: its rules are
  // checked without family letters and against the template of the linter's own rules
  std::vector<CatalogIssue> issues;
  // Called directly because load_catalog_files returns what it could build even when there are
  // issues, whereas catalog_from_files gives no catalog then. The single issue is that of
  // family.toml; ZV001 and the shorter README add none.
  const LoadedCatalog refused =
      load_catalog_files(std::vector<CatalogFile>{{"fam/family.toml", "code = 1\n"},
                                                  {"fam/x/rule.toml", rule_toml("x", "ZV001")},
                                                  {"fam/x/README.md", kOwnReadme}},
                         std::nullopt, {}, issues);
  EXPECT_EQ(issues.size(), 1u);
  ASSERT_EQ(refused.rules.size(), 1u);
  EXPECT_FALSE(refused.rules[0].rule.family.has_value());
  EXPECT_TRUE(refused.families.empty());

  // a folder name that is not kebab-case still gives a family
  issues.clear();
  EXPECT_EQ(load_catalog_files(family("Structure", "STRUC", {}), std::nullopt, {}, issues).families.size(), 1u);
}

TEST(CatalogLoading, RuleFolders) {
  // Each folder shows how far the checks get. A missing README.md ends the work on `no-readme`, so
  // its broken TOML is not mentioned. In `bad` the unknown key stops the reading and is the only
  // issue. `checked` reads well, so its id, its code with two digits instead of three, and its
  // README each give an issue.
  const std::vector<CatalogFile> files = joined({
      family("fam", "FAM", {}),
      {{"fam/no-readme/rule.toml", "not toml ="},
       {"fam/no-rule/README.md", kReadme},
       {"fam/only-script/check.py", ""},
       {"fam/bad/rule.toml", rule_toml("bad", "ZVFAM001", "bogus = 1\n")},
       {"fam/bad/README.md", kReadme},
       {"fam/checked/rule.toml", rule_toml("other", "ZVFAM02")},
       {"fam/checked/README.md", "# Title\n" + kReadme}},
  });
  // Folders are reported by sorted name, not by input order: `bad` comes first although
  // `no-readme` was listed before it. Within a folder the issues of rule.toml precede those of
  // README.md.
  EXPECT_EQ(issues_of(files),
            (std::vector<std::string>{
                "fam/bad/rule.toml: unknown field `bogus`, expected one of `id`, `code`, `standard`, `summary`, "
                "`status`, `aliases`, `replaces`, `tags`, `files`, `ignores`, `prefilter`, `scope`, `needs`, "
                "`run-on`, `default-enabled`, `default-severity`, `dependencies`, `options`, `implementations`",
                "fam/checked/rule.toml: id `other` must equal its folder name `checked`",
                "fam/checked/rule.toml: code `ZVFAM02` must be `ZVFAM` followed by exactly 3 digits",
                "fam/checked/README.md: text before `## Directive`, the first section",
                "fam/no-readme/README.md: missing README.md",
                "fam/no-rule/rule.toml: missing rule.toml",
                "fam/only-script/rule.toml: missing rule.toml",
            }));
}

TEST(CatalogLoading, RulesAgainstEachOther) {
  // The three codes differ (ZVA001, ZVB001, ZVC001), so the slug is the only clash. Each repeat is
  // reported against the latest earlier one: `c/x` names `b/x`, not `a/x`.
  const std::vector<CatalogFile> same_id = joined({
      family("a", "A", {"x"}),
      family("b", "B", {"x"}),
      family("c", "C", {"x"}),
  });
  EXPECT_EQ(issues_of(same_id), (std::vector<std::string>{
                                    "b/x/rule.toml: slug `x` is declared in more than one place (also `a/x/rule.toml`)",
                                    "c/x/rule.toml: slug `x` is declared in more than one place (also `b/x/rule.toml`)",
                                }));

  std::vector<CatalogFile> names = family("fam", "FAM", {"a", "b"});
  // Position 1 is the rule.toml of `a` and 3 that of `b`. An alias may not equal the rule's own
  // code, nor appear twice in its own list, so `a` gets two issues by itself.
  names[1].text = rule_toml("a", "ZVFAM001", "aliases = [\"ZVFAM001\", \"shared\", \"shared\"]\n");
  names[3].text = rule_toml("b", "ZVFAM001", "aliases = [\"shared\", \"a\"]\n");
  // Codes are compared over all rules before any alias is, which is why the issue of `b` about its
  // code stands ahead of the aliases of `a`.
  EXPECT_EQ(issues_of(names), (std::vector<std::string>{
                                  "fam/b/rule.toml: code `ZVFAM001` is already used by `a`",
                                  "fam/a/rule.toml: alias `ZVFAM001` collides with the slug or code of a rule",
                                  "fam/a/rule.toml: alias `shared` is already an alias of `a`",
                                  "fam/b/rule.toml: alias `shared` is already an alias of `a`",
                                  "fam/b/rule.toml: alias `a` collides with the slug or code of a rule",
                              }));
}

TEST(CatalogLoading, CoveredBy) {
  std::vector<CatalogFile> files = family("fam", "FAM", {"a", "judge"});
  // The appended table is a second implementation of `a`. Of its six names, `a` and `base` are
  // accepted: an entry must be the id of a rule, its own included, so the code ZVFAM001 is refused
  // although that rule exists.
  files[1].text = rule_toml("a", "ZVFAM001") +
                  "[[implementations]]\nkind = \"native\"\nlanguages = [\"*\"]\ncovered-by = [\"ZVFAM001\", \"a\", "
                  "\"judge\", \"base\", \"base-judge\", \"nowhere\"]\n";
  files[3].text =
      "id = \"judge\"\ncode = \"ZVFAM002\"\nsummary = \"s\"\nstatus = \"stable\"\ndefault-enabled = false\n"
      "default-severity = \"info\"\n[[implementations]]\nkind = \"judgment\"\nlanguages = [\"*\"]\n";
  Rule base;
  base.id = "base";
  Rule base_judge;
  base_judge.id = "base-judge";
  // One implementation of the Judgment kind makes this a judgment rule. `base` has no
  // implementations and so does not count as one.
  base_judge.implementations.push_back(Implementation{});
  base_judge.implementations[0].kind = ImplementationKind::Judgment;
  const std::vector<Rule> base_rules = {base, base_judge};
  std::vector<std::string> covered;
  for (const auto& issue : issues_of(files, std::nullopt, base_rules)) {
    // Other issues of these two rules are left out, so this test stays tied to the `covered-by`
    // messages alone.
    if (issue.find("covered-by `") != std::string::npos && issue.starts_with("fam/a/rule.toml: covered")) {
      covered.push_back(issue);
    }
  }
  EXPECT_EQ(covered, (std::vector<std::string>{
                         "fam/a/rule.toml: covered-by `ZVFAM001` is not a rule of the catalog",
                         "fam/a/rule.toml: covered-by `judge` is a judgment rule",
                         "fam/a/rule.toml: covered-by `base-judge` is a judgment rule",
                         "fam/a/rule.toml: covered-by `nowhere` is not a rule of the catalog",
                     }));
}

// A file reached through a symbolic link may be any file of the repository (a token a build
// step wrote): its problems are told by its place alone, once per file, where the reader knows
// the place, while the problems of the other files keep their text.
TEST(CatalogLoading, AFileReachedThroughALinkIsToldByItsPlaceAlone) {
  const std::string hidden =
      "the file is reached through a symbolic link and is not a valid catalog file (its text is not shown, as the "
      "link may lead to any file of the repository)";
  struct Case {
    std::string name;
    std::size_t linked;  // the file of `family("fam", "FAM", {"x"})` that is linked, with this text
    std::string text;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {"a reading error, at the reader's place",
       1,
       "id = \"x\"\nTOKEN = \"npm_SECRET\"\n",
       {"fam/x/rule.toml: line 2, column 1: " + hidden}},
      {"a syntax error",
       1,
       "id = \"x\"\n//registry/:_authToken=SECRET\n",
       {"fam/x/rule.toml: line 2, column 1: " + hidden}},
      {"the checks of a rule, all of them one issue without a place",
       1,
       rule_toml("npm_SECRET", "SECRET", "standard = \"SECRET\"\n"),
       {"fam/x/rule.toml: " + hidden}},
      {"the sections of a README", 2, "## SECRET\n\ntext\n", {"fam/x/README.md: " + hidden}},
  };
  for (const auto& c : cases) {
    // `fam/y` is the control: it is not linked, so its issue keeps the full text. It sorts after
    // `fam/x`, so its line goes at the end of each expected list.
    std::vector<CatalogFile> files = joined({family("fam", "FAM", {"x"}), {{"fam/y/rule.toml", "bogus"}}});
    files[c.linked].text = c.text;
    files[c.linked].linked = true;
    const auto catalog = catalog_from_files(files);
    ASSERT_FALSE(catalog.has_value()) << c.name;
    std::vector<std::string> shown;
    for (const auto& issue : catalog.error().issues) shown.push_back(issue.display());
    auto expected = c.issues;
    expected.push_back("fam/y/README.md: missing README.md");  // a file that no link leads to
    EXPECT_EQ(shown, expected) << c.name;
    // Every linked text above contains this word, so finding it in the joined error text would
    // mean that content of the file was shown.
    EXPECT_EQ(catalog.error().display().find("SECRET"), std::string::npos) << c.name;
  }
}

TEST(CatalogLoading, IssuesComeInStageOrderAndFailTheWholeLoad) {
  // Both families use the code `AB` and the slug `x`, so one setup clashes on the family code, the
  // rule id and the rule code (ZVAB001 twice). Folder `a` is handled first although `b` is listed
  // first, so the clashes are all told on `b`.
  std::vector<CatalogFile> files = joined({
      {{"history.toml", "[[event]]\nversion = \"1\"\nrule = \"x\"\nstatus = \"stable\"\n"}},
      family("b", "AB", {"x"}),
      family("a", "AB", {"x"}),
      {{"stray.txt", ""}},
  });
  files[3].text = "# Title\n" + kReadme;  // b/x/README.md
  const auto catalog = catalog_from_files(files);
  ASSERT_FALSE(catalog.has_value());
  std::vector<std::string> paths;
  for (const auto& issue : catalog.error().issues) paths.push_back(issue.path);
  // Stage 2, the family folders, finds nothing to report here, so the stages go from 1 to 3.
  EXPECT_EQ(paths, (std::vector<std::string>{"stray.txt",       // stage 1: classifying
                                             "b/x/README.md",   // stage 3: the rule folders
                                             "b/family.toml",   // stage 4: family codes
                                             "b/x/rule.toml",   // stage 5: the same id
                                             "b/x/rule.toml",   // stage 5: the same code
                                             "history.toml"}))  // stage 6: history
      << catalog.error().display();
}

}  // namespace
