// The catalogs of a project: their folder names and catalog.toml, their codes against each
// other, loading under name and code, and the merge after the built-in catalog.
#include "zarvek-catalog/project_catalogs.hpp"

#include <gtest/gtest.h>

#include "zarvek-catalog/builtin_catalog.hpp"

#include "support/builtin_catalog.hpp"

namespace {

using namespace zarvek_catalog;

// Holds the sections that the norvel rules made by project() are loaded with. A judgment rule uses
// other sections, so the test with one writes its own README.
const std::string kReadme =
    "## Directive\n\nDo it.\n\n## Why\n\nx\n\n## Do\n\nx\n\n## Don't\n\nx\n\n## Suppression\n\nx\n";

using test_support::builtin;

// One project catalog: its catalog.toml, one family and one norvel rule per slug.
std::vector<CatalogFile> project(const std::string& name, const std::string& code, const std::string& family,
                                 const std::string& family_code, const std::vector<std::string>& slugs,
                                 const std::string& rule_extra = "", const std::string& family_extra = "") {
  // catalog.toml has to stay the first entry, because several tests replace `files[0].text` to
  // change it. With no slugs the catalog is just these two files, which still load as a catalog
  // with an empty family.
  std::vector<CatalogFile> files = {
      {name + "/catalog.toml", "code = \"" + code + "\"\n"},
      {name + "/" + family + "/family.toml", "code = \"" + family_code + "\"\ndescription = \"d\"\n" + family_extra},
  };
  // The code number follows the position in `slugs`, not the alphabet: {"b", "a"} gives `b` 001
  // and `a` 002. The fixed "00" leaves room for nine slugs, since a tenth would get the four
  // digits 0010.
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    const std::string folder = name + "/" + family + "/" + slugs[i];
    // `rule_extra` goes in before `[[implementations]]` because in TOML a key after a table header
    // belongs to that table. Placed later, `aliases` or `bogus` would be read as a key of the
    // implementation and not of the rule.
    files.push_back(
        {folder + "/rule.toml",
         "id = \"" + name + "/" + slugs[i] + "\"\ncode = \"" + code + family_code + "00" + std::to_string(i + 1) +
             "\"\nsummary = \"s\"\nstatus = \"stable\"\nscope = \"file\"\nneeds = \"syntax\"\nrun-on = [\"cli\"]\n"
             "default-enabled = true\ndefault-severity = \"warning\"\n" +
             rule_extra + "[[implementations]]\nkind = \"norvel\"\nlanguages = [\"python\"]\nfile = \"python.yml\"\n"});
    files.push_back({folder + "/README.md", kReadme});
    // The norvel file repeats the id with the catalog name in front, the same text that rule.toml
    // has.
    files.push_back({folder + "/python.yml", "id: " + name + "/" + slugs[i] + "\n"});
  }
  return files;
}

// Flattens the catalogs into one list and keeps the order given, so a test can hand them over out
// of name order on purpose.
std::vector<CatalogFile> joined(std::vector<std::vector<CatalogFile>> parts) {
  std::vector<CatalogFile> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// For inputs that must be refused: returns the issues as `path: message` lines in the order
// reported. If the merge succeeds against expectation, the check fails and the list comes back
// empty.
std::vector<std::string> issues_of(const std::vector<CatalogFile>& files) {
  const auto merged = add_project_catalogs(builtin(), files);
  EXPECT_FALSE(merged.has_value());
  std::vector<std::string> out;
  // EXPECT_FALSE does not stop the function, so this guard keeps error() from being called on a
  // result that holds a catalog.
  if (!merged) {
    for (const auto& issue : merged.error().issues) out.push_back(issue.display());
  }
  return out;
}

TEST(ProjectCatalogs, NoFilesGiveACopyOfTheBuiltinCatalog) {
  // An empty file list is a project without catalogs and not an error. Comparing the whole name
  // index shows that no name was added, lost or pointed elsewhere.
  const auto merged = add_project_catalogs(builtin(), {});
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->rules.size(), builtin().rules.size());
  EXPECT_EQ(merged->name_index, builtin().name_index);
}

TEST(ProjectCatalogs, MergedAfterTheBuiltinCatalogInNameOrder) {
  // `zeta` is passed before `acme`, and its slugs out of alphabetical order, so the order checked
  // below can come only from sorting in the merge.
  const auto merged =
      add_project_catalogs(builtin(), joined({project("zeta", "ZE", "layout", "LAY", {"b", "a"}, "aliases = []\n"),
                                              project("acme", "AC", "checks", "CHK", {"one"})}));
  // The text after `<<` is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(merged.has_value()) << merged.error().display();
  ASSERT_EQ(merged->rules.size(), builtin().rules.size() + 3);
  // The built-in rules keep the front of the list, which makes their count the index of the first
  // project rule: `acme/one` is at `first`, then the two rules of `zeta`.
  const std::size_t first = builtin().rules.size();
  EXPECT_EQ(merged->rules[first].id, "acme/one");
  EXPECT_EQ(merged->rules[first].catalog, "acme");
  EXPECT_EQ(merged->rules[first].family, "checks");
  EXPECT_EQ(merged->rules[first + 1].code, "ZELAY001");  // by code within a catalog: slug a has code 002
  EXPECT_EQ(merged->rules[first + 1].id, "zeta/b");
  // A lookup by code reaches the rules of the project, and ZV001 still leads to the built-in rule
  // it named before the merge.
  EXPECT_EQ(rule_by_name(*merged, "ACCHK001")->id, "acme/one");
  EXPECT_EQ(rule_by_name(*merged, "ZV001")->id, "io-error");
  // One family per project catalog is added after the built-in ones, so the family of `acme` sits
  // at the old family count.
  ASSERT_EQ(merged->families.size(), builtin().families.size() + 2);
  const Family& acme = merged->families[builtin().families.size()];
  EXPECT_EQ(acme.catalog, "acme");
  EXPECT_EQ(acme.catalog_code, "AC");
  // The project files carry no history, so the number of events stays that of the built-in
  // catalog.
  EXPECT_EQ(merged->events.size(), builtin().events.size());
}

TEST(ProjectCatalogs, CatalogFoldersAndCatalogToml) {
  struct Case {
    std::string name;
    std::vector<CatalogFile> files;
    std::vector<std::string> issues;
  };
  // Swaps the text of catalog.toml and leaves the rest of a well-formed catalog alone, so the one
  // issue expected must come from that text.
  const auto with_toml = [](const std::string& text) {
    std::vector<CatalogFile> files = project("team", "TM", "fam", "FAM", {"x"});
    files[0].text = text;
    return files;
  };
  const std::string letters = " must be one or more letters A-Z (a digit or a separator breaks `noqa` parsing)";
  const std::string reserved =
      " is reserved: `ZV` is the code of the built-in catalog, and no other code starts with it or is a prefix of it";
  std::vector<Case> cases = {
      {"a file beside the catalog folders",
       {{"notes.md", ""}},
       {"notes.md: unexpected file: the catalogs of a project are folders, `<catalog>/catalog.toml`"}},
      // only the folder name is reported: the catalog's broken rule is never loaded
      {"not kebab-case",
       project("Team_Rules", "TM", "fam", "FAM", {"x"}, "bogus = 1\n"),
       {"Team_Rules: folder `Team_Rules` must be a kebab-case catalog name"}},
      {"named like a built-in family",
       project("testing", "TS", "fam", "FAM", {}),
       {"testing: folder `testing` has the name of a family of the built-in catalog: name the catalog another way"}},
      {"no catalog.toml",
       {{"team/fam/family.toml", "code = \"FAM\"\ndescription = \"d\"\n"}},
       {"team/catalog.toml: a catalog needs a catalog.toml with its `code`"}},
      {"another key",
       with_toml("code = \"TM\"\nname = \"t\"\n"),
       {"team/catalog.toml: unknown field `name`, expected `code`"}},
      {"empty", with_toml(""), {"team/catalog.toml: missing field `code`"}},
      {"not a text", with_toml("code = 1\n"), {"team/catalog.toml: invalid type: integer `1`, expected a string"}},
  };
  // The first three hold a digit, lower case and a dash. The empty code is present but has no
  // letter, so it gets the same message, with nothing between the backquotes, and not the one for
  // a missing field.
  for (const std::string code : {"AC1", "ac", "A-C", ""}) {
    cases.push_back(
        {"code " + code, with_toml("code = \"" + code + "\"\n"), {"team/catalog.toml: code `" + code + "`" + letters}});
  }
  // The ban works in both directions: `Z` is a prefix of `ZV`, `ZV` is the built-in code itself,
  // and `ZVX` starts with it.
  for (const std::string code : {"Z", "ZV", "ZVX"}) {
    cases.push_back({"code " + code,
                     with_toml("code = \"" + code + "\"\n"),
                     {"team/catalog.toml: code `" + code + "`" + reserved}});
  }
  for (const auto& c : cases) EXPECT_EQ(issues_of(c.files), c.issues) << c.name;
  // Sharing a letter with `ZV` is not enough to be refused: `ZA` differs at the second letter and
  // `VZ` at the first, so neither is a prefix of the other code.
  for (const std::string code : {"ZA", "VZ"}) {
    EXPECT_TRUE(add_project_catalogs(builtin(), project("team", code, "fam", "FAM", {"x"})).has_value()) << code;
  }
}

// A catalog.toml reached through a symbolic link, or a file of a catalog whose folder is one, is
// told by its place alone: its code, the keys it holds and its values are never shown, at
// either stage of the checks.
TEST(ProjectCatalogs, AFileReachedThroughALinkIsToldByItsPlaceAlone) {
  // The fixed text that stands in for the usual message. Comparing whole issues with it shows that
  // neither the value nor the key named SECRET or TOKEN gets through.
  const std::string hidden =
      "the file is reached through a symbolic link and is not a valid catalog file (its text is not shown, as the "
      "link may lead to any file of the repository)";
  // Marks only catalog.toml as linked, the file whose text each check below makes invalid.
  const auto linked_toml = [](const std::string& text) {
    std::vector<CatalogFile> files = project("team", "TM", "fam", "FAM", {"x"});
    files[0].text = text;
    files[0].linked = true;
    return files;
  };
  // This text is readable TOML with the right key, so it is refused for the value of the code. No
  // line or column is given, only the path.
  EXPECT_EQ(issues_of(linked_toml("code = \"npm_SECRET\"\n")),
            std::vector<std::string>{"team/catalog.toml: " + hidden});
  EXPECT_EQ(issues_of(linked_toml("TOKEN = \"SECRET\"\n")),
            std::vector<std::string>{"team/catalog.toml: line 1, column 1: " + hidden});
  // the later stage: an alias that another catalog holds
  std::vector<CatalogFile> clash = joined({project("a", "QA", "f", "F", {"x"}, "aliases = [\"SECRET\"]\n"),
                                           project("b", "QB", "f", "F", {"x"}, "aliases = [\"SECRET\"]\n")});
  // Only the files of `b` are linked. Since the issue is reported on one of them, the usual
  // collision message, which would quote the alias, has to be replaced.
  for (auto& file : clash) file.linked = file.path.starts_with("b/");
  EXPECT_EQ(issues_of(clash), std::vector<std::string>{"b/f/x/rule.toml: " + hidden});
}

TEST(ProjectCatalogs, CodesAgainstEachOther) {
  // The issue is placed on the catalog with the shorter code: `AC` would also select the codes
  // that start with `ACME`.
  EXPECT_EQ(issues_of(joined({project("alpha", "AC", "f", "F", {}), project("beta", "ACME", "f", "F", {})})),
            std::vector<std::string>{"alpha/catalog.toml: code `AC` is a text prefix of `ACME`, the code of the "
                                     "catalog `beta`: selecting `AC…` would be ambiguous"});
  // Codes are compared pair by pair, and an equal pair is reported on the later catalog. Three
  // equal codes make three pairs, so `c` is named twice, once against `a` and once against `b`.
  EXPECT_EQ(issues_of(joined({project("a", "QQ", "f", "F", {}), project("b", "QQ", "f", "F", {}),
                              project("c", "QQ", "f", "F", {})})),
            (std::vector<std::string>{
                "b/catalog.toml: code `QQ` is already the code of the catalog `a`",
                "c/catalog.toml: code `QQ` is already the code of the catalog `a`",
                "c/catalog.toml: code `QQ` is already the code of the catalog `b`",
            }));
  // a catalog refused by its catalog.toml takes no part in the comparisons
  EXPECT_EQ(issues_of(joined({project("a", "QQ1", "f", "F", {}), project("b", "QQ", "f", "F", {})})),
            std::vector<std::string>{
                "a/catalog.toml: code `QQ1` must be one or more letters A-Z (a digit or a separator breaks `noqa` "
                "parsing)"});
}

TEST(ProjectCatalogs, IssuesInsideACatalogCarryItsName) {
  // The path of the issue starts with the catalog folder, as in `team/fam/x/rule.toml`, so the
  // same family and slug in two catalogs can be told apart.
  EXPECT_EQ(issues_of(project("team", "TM", "fam", "FAM", {"x"}, "bogus = 1\n")),
            std::vector<std::string>{
                "team/fam/x/rule.toml: unknown field `bogus`, expected one of `id`, `code`, `standard`, `summary`, "
                "`status`, `aliases`, `replaces`, `tags`, `files`, `ignores`, `prefilter`, `scope`, `needs`, "
                "`run-on`, `default-enabled`, `default-severity`, `dependencies`, `options`, `implementations`"});
  // a judgment rule of a project may be covered by a built-in rule, named by its id only
  const auto judged = [](const std::string& covered_by) {
    // Builds a whole catalog by hand because project() makes only norvel rules. The rule leaves
    // out `scope`, `needs` and `run-on`, which belong to deterministic rules, and its README has
    // Flag, Do not flag and Confirm sections.
    return std::vector<CatalogFile>{
        {"team/catalog.toml", "code = \"TM\"\n"},
        {"team/fam/family.toml", "code = \"FAM\"\ndescription = \"d\"\n"},
        {"team/fam/judge/rule.toml",
         "id = \"team/judge\"\ncode = \"TMFAM001\"\nsummary = \"s\"\nstatus = \"preview\"\n"
         "default-enabled = false\ndefault-severity = \"info\"\n[[implementations]]\nkind = \"judgment\"\n"
         "languages = [\"python\"]\nwhen = \"edit\"\ncovered-by = [\"" +
             covered_by +
             "\"]\n"
             "why-not-deterministic = \"it takes reading\"\n[implementations.question]\ntype = \"boolean\"\n"
             "instructions = \"Is it so?\"\n"},
        {"team/fam/judge/README.md",
         "## Directive\nx\n## Why\nx\n## Flag\nx\n## Do not flag\nx\n## Confirm\nx\n"
         "## Do\nx\n## Don't\nx\n## Suppression\nx\n"},
    };
  };
  // `no-utils` is not in the project's own files, so this passes only if `covered-by` is looked up
  // among the built-in rules too.
  const auto covered = add_project_catalogs(builtin(), judged("no-utils"));
  EXPECT_TRUE(covered.has_value()) << covered.error().display();
  // The same field with a code in it is refused, although rule_by_name accepts codes: `covered-by`
  // is matched against ids.
  EXPECT_EQ(issues_of(judged("ZVSTRUC002")),
            std::vector<std::string>{"team/fam/judge/rule.toml: covered-by `ZVSTRUC002` is not a rule of the catalog"});
}

TEST(ProjectCatalogs, NamesAgainstTheMergedCatalog) {
  // The three aliases of `b` hit three kinds of name: an alias of the earlier catalog, a built-in
  // id and a built-in code. Each gets its own issue, in the order of the list and on the later
  // rule. `a`, which took `shared` first, is not reported.
  EXPECT_EQ(issues_of(
                joined({project("a", "AA", "f", "F", {"x"}, "aliases = [\"shared\"]\n"),
                        project("b", "BB", "f", "F", {"x"}, "aliases = [\"shared\", \"io-error\", \"ZV001\"]\n")})),
            (std::vector<std::string>{
                "b/f/x/rule.toml: alias `shared` collides with the id, the code or an alias of another rule",
                "b/f/x/rule.toml: alias `io-error` collides with the id, the code or an alias of another rule",
                "b/f/x/rule.toml: alias `ZV001` collides with the id, the code or an alias of another rule",
            }));
  // a later catalog's code (or id) equal to an earlier catalog's alias would re-point that alias
  EXPECT_EQ(issues_of(joined({project("a", "AA", "f", "F", {"x"}, "aliases = [\"BBF001\", \"b/x\"]\n"),
                              project("b", "BB", "f", "F", {"x"})})),
            (std::vector<std::string>{
                "b/f/x/rule.toml: id `b/x` collides with the id, the code or an alias of another rule",
                "b/f/x/rule.toml: code `BBF001` collides with the id, the code or an alias of another rule",
            }));
}

TEST(ProjectCatalogs, ExtendsAndFamilyNameWarnings) {
  // Makes the line that project() appends to family.toml through `family_extra`.
  const auto extends = [](const std::string& target) { return "extends = \"" + target + "\"\n"; };
  // Extending needs the name of a built-in family, and the extending family may have a code of its
  // own, here `TST`.
  EXPECT_TRUE(add_project_catalogs(builtin(), project("team", "TM", "testing", "TST", {"x"}, "", extends("testing")))
                  .has_value());
  // `mine` does exist, as a family of the catalog `a`, and is still refused: `extends` is looked
  // up among the built-in families and not those of other project catalogs.
  EXPECT_EQ(issues_of(
                joined({project("a", "AA", "mine", "M", {}), project("b", "BB", "other", "O", {}, "", extends("mine")),
                        project("c", "CC", "more", "O", {}, "", extends("nothing"))})),
            (std::vector<std::string>{
                "b/other/family.toml: `extends` names `mine`, which is not a family of the built-in catalog",
                "c/more/family.toml: `extends` names `nothing`, which is not a family of the built-in catalog",
            }));

  // Both catalogs reuse the built-in family name `testing`, and only `b` declares it with
  // `extends`. The merge must succeed, because an undeclared clash is a warning and not an issue.
  const auto merged =
      add_project_catalogs(builtin(), joined({project("a", "AA", "testing", "T", {}),
                                              project("b", "BB", "testing", "T", {}, "", extends("testing"))}));
  ASSERT_TRUE(merged.has_value()) << merged.error().display();
  // One warning, for `a`: the `extends` of `b` marks the shared name as intended. The text names
  // the file to change and the line to add.
  EXPECT_EQ(family_name_clash_warnings(*merged),
            std::vector<std::string>{
                "the family `testing` of the catalog `a` has the name of a family of the built-in catalog: add "
                "`extends = \"testing\"` to `a/testing/family.toml` to extend that family on purpose, or give it "
                "another name"});
  // The built-in families are not compared with themselves, so a catalog without project families
  // gives no warning.
  EXPECT_TRUE(family_name_clash_warnings(builtin()).empty());
}

}  // namespace
