// The files of a rule folder (rule documents, configuration fragments, scripts) and the
// README templates.
#include "zarvek-catalog/readme_template.hpp"
#include "zarvek-catalog/rule_folder_files.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_catalog;

// The python language is fixed because these tests never vary it. A `file` left at nullopt stays
// absent, which RuleDocuments needs for the case of an implementation that names no file. Other
// fields, such as `config`, are set by the caller afterwards.
Implementation of_kind(ImplementationKind kind, std::optional<std::string> file = std::nullopt) {
  Implementation implementation;
  implementation.kind = kind;
  implementation.languages = {"python"};
  implementation.file = std::move(file);
  return implementation;
}

// The calls share one TextLines, so each call carries on where the last one stopped, and nullopt
// ends the loop. An id with no value comes back as an empty string inside the optional, which
// still counts as found, so the loop goes on past it.
std::vector<std::string> ids_in(const std::string& text) {
  std::vector<std::string> ids;
  TextLines lines(text);
  while (auto id = yaml_rule_id(lines)) ids.push_back(*id);
  return ids;
}

// The key must start the line, so an indented `id` and the longer key `ident` are passed over.
// Quotes of both kinds come off in layers: `id:"'x'""` gives `x`, with no space needed after the
// colon. A repeated id is kept for each YAML document, and the `two.yml` case below relies on
// that.
TEST(YamlRuleId, LinesThatDeclareAnId) {
  EXPECT_EQ(ids_in("id: x\n"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(ids_in("id: 'x'\r\n"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(ids_in("id:   \"x\"  \n"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(ids_in("id:\"'x'\"\"\n"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(ids_in("id:\n"), (std::vector<std::string>{""}));
  EXPECT_EQ(ids_in("  id: x\nrule:\n  id: y\n"), (std::vector<std::string>{}));
  EXPECT_EQ(ids_in("id: x\n---\nid: x\n"), (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(ids_in("ident: x\n"), (std::vector<std::string>{}));
}

// The three lists hold pointers into `files`, so they are usable only while that vector keeps its
// elements. Moving a Folder keeps the pointers good, as a moved vector hands over its buffer; a
// copy would still point into the Folder it was copied from.
struct Folder {
  std::vector<CatalogFile> files;
  FolderFiles documents, fragments, scripts;
};

Folder folder_of(std::vector<CatalogFile> files) {
  // The files must reach their final vector before the loop takes addresses. Adding an element to
  // `files` later could move the buffer and leave the lists dangling.
  Folder folder{std::move(files), {}, {}, {}};
  // The loop variable has to be a reference: with a copy, each stored pointer would name a local
  // that dies at the end of its turn.
  for (const CatalogFile& file : folder.files) {
    if (file.path.ends_with(".yml")) folder.documents.push_back(&file);
    if (file.path.ends_with(".toml")) folder.fragments.push_back(&file);
    if (file.path.ends_with(".py")) folder.scripts.push_back(&file);
  }
  return folder;
}

// The rule is changed in place, since the loaded texts go into its implementations, while the
// issues come back as "path: message" in the order they were reported. The tests compare that
// order too.
std::vector<std::string> attach(Rule& rule, const Folder& folder) {
  std::vector<CatalogIssue> issues;
  attach_implementation_files("fam/x", folder.documents, folder.fragments, folder.scripts, rule, issues);
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.path + ": " + issue.message);
  return out;
}

TEST(RuleFolderFiles, RuleDocuments) {
  const Folder folder = folder_of({{"fam/x/python.yml", "id: x\nlanguage: python\n"},
                                   {"fam/x/two.yml", "id: x\n---\nid: x\n"},
                                   {"fam/x/other.yml", "id: y\n"},
                                   {"fam/x/none.yml", "language: python\n"},
                                   {"fam/x/stray.yml", "id: x\n"},
                                   {"fam/x/ext.yml", "id: x\n"}});
  Rule rule;
  rule.id = "x";
  // Positions matter here: the checks on `file_text` at the end of the test use the indexes 0, 2
  // and 4 of this list.
  rule.implementations = {of_kind(ImplementationKind::Norvel, "python.yml"),
                          of_kind(ImplementationKind::Norvel, "two.yml"),
                          of_kind(ImplementationKind::Norvel, "other.yml"),
                          of_kind(ImplementationKind::Norvel, "none.yml"),
                          of_kind(ImplementationKind::Norvel),
                          of_kind(ImplementationKind::Norvel, "sub/x.yml"),
                          of_kind(ImplementationKind::Extension, "ext.yml")};
  // Issues of the named documents come first, in the order of the implementations, then documents
  // that nothing names. Scripts follow in a later pass. `ext.yml` is reported twice for that
  // reason: an extension's `file` is looked up among the scripts, so the document is unnamed in
  // the first pass and the script is missing in the second. An implementation without `file` is
  // reported against `rule.toml`, as there is no path to blame.
  EXPECT_EQ(attach(rule, folder),
            (std::vector<std::string>{
                "fam/x/two.yml: the YAML must declare only `id: x`, found `x`, `x`",
                "fam/x/other.yml: the YAML must declare only `id: x`, found `y`",
                "fam/x/none.yml: the YAML must declare `id: x`",
                "fam/x/rule.toml: an norvel implementation must name its YAML with `file`",
                "fam/x/sub/x.yml: `sub/x.yml` is named by an implementation of `x` and is missing",
                "fam/x/stray.yml: no implementation names this file with `file`",
                "fam/x/ext.yml: no implementation names this file with `file`",
                "fam/x/ext.yml: `ext.yml` is named by an implementation of `x` and is missing",
            }));
  EXPECT_EQ(rule.implementations[0].file_text, "id: x\nlanguage: python\n");
  EXPECT_EQ(rule.implementations[2].file_text, "id: y\n");  // kept even when refused
  // Index 4 names no file, so its text stays absent instead of becoming an empty string.
  EXPECT_FALSE(rule.implementations[4].file_text.has_value());
}

TEST(RuleFolderFiles, FragmentsAndScripts) {
  // `bad.toml` does not parse, `unused.toml` is empty and named by nothing, and `unreferenced.py`
  // is named by nothing either, yet gives no issue: unlike documents and fragments, spare scripts
  // are accepted.
  const Folder folder = folder_of({{"fam/x/config/prek.toml", "[[repos]]\n"},
                                   {"fam/x/config/bad.toml", "= nope"},
                                   {"fam/x/config/unused.toml", ""},
                                   {"fam/x/check.py", "print()\n"},
                                   {"fam/x/unreferenced.py", ""}});
  Rule rule;
  rule.id = "x";
  Implementation external = of_kind(ImplementationKind::External);
  external.config = "config/prek.toml";
  Implementation bad = of_kind(ImplementationKind::External);
  bad.config = "config/bad.toml";
  Implementation gone = of_kind(ImplementationKind::External);
  gone.config = "config/gone.toml";
  Implementation script = of_kind(ImplementationKind::Extension, "check.py");
  script.config = "config/prek.toml";  // the script's text is attached last, and wins
  rule.implementations = {external,
                          bad,
                          gone,
                          script,
                          of_kind(ImplementationKind::Extension, "missing.py"),
                          of_kind(ImplementationKind::Extension, "lib/check.py")};
  const auto issues = attach(rule, folder);
  // Six implementations give three issues and the unused fragment gives the fourth.
  // `lib/check.py`, a script path with a folder in it, adds none. The assertion must stop the test
  // on a lower count, because the lines below index into the list.
  ASSERT_EQ(issues.size(), 4u);
  // The rest of this message is not pinned down; the test holds only the path and the place in the
  // order.
  EXPECT_TRUE(issues[0].starts_with("fam/x/config/bad.toml: ")) << issues[0];
  EXPECT_EQ(issues[1],
            "fam/x/config/gone.toml: `config/gone.toml` is named by an implementation of `x` and is missing");
  // The fragments are finished, unnamed ones included, before the first script is looked up, so
  // this issue stands ahead of the one for `missing.py`.
  EXPECT_EQ(issues[2], "fam/x/config/unused.toml: no implementation names this file with `config`");
  EXPECT_EQ(issues[3], "fam/x/missing.py: `missing.py` is named by an implementation of `x` and is missing");
  EXPECT_EQ(rule.implementations[0].file_text, "[[repos]]\n");
  EXPECT_EQ(rule.implementations[1].file_text, "= nope");
  EXPECT_EQ(rule.implementations[3].file_text, "print()\n");
  EXPECT_FALSE(rule.implementations[5].file_text.has_value());
}

// The kinds and the presence of a family are what the template choice is tested on. With `family`
// false the field stays absent, which selects the template for own rules.
Rule readme_rule(std::string readme, std::vector<ImplementationKind> kinds, bool family = true) {
  Rule rule;
  rule.readme = std::move(readme);
  if (family) rule.family = "fam";
  for (const auto kind : kinds) rule.implementations.push_back(of_kind(kind));
  return rule;
}

// The path is checked here for each issue, so the cases below need to list only messages.
std::vector<std::string> readme_issues(const Rule& rule) {
  std::vector<CatalogIssue> issues;
  check_readme(rule, "fam/x/README.md", issues);
  std::vector<std::string> out;
  for (const auto& issue : issues) {
    EXPECT_EQ(issue.path, "fam/x/README.md");
    out.push_back(issue.message);
  }
  return out;
}

// Each section gets a body and a closing blank line, so the result can follow other text or be
// followed by it: {"Why"} gives "## Why", a blank line, "text" and a blank line.
std::string readme_of(const std::vector<std::string>& titles) {
  std::string out;
  for (const auto& title : titles) out += "## " + title + "\n\ntext\n\n";
  return out;
}

// Comparing `data()` pointers checks that the very template constant is returned, not one with
// equal text. The cases also fix the precedence: one external implementation is enough to leave
// the default, judgment wins over external even when listed second, and a missing family wins over
// judgment.
TEST(ReadmeTemplate, TheTemplateFitsTheRule) {
  using K = ImplementationKind;
  EXPECT_EQ(readme_template_for(readme_rule("", {K::Native})).data(), DEFAULT_README_TEMPLATE.data());
  EXPECT_EQ(readme_template_for(readme_rule("", {K::Native, K::External})).data(), EXTERNAL_README_TEMPLATE.data());
  EXPECT_EQ(readme_template_for(readme_rule("", {K::External, K::Judgment})).data(), JUDGMENT_README_TEMPLATE.data());
  EXPECT_EQ(readme_template_for(readme_rule("", {K::Judgment}, false)).data(), OWN_RULES_README_TEMPLATE.data());
}

TEST(ReadmeTemplate, Issues) {
  using K = ImplementationKind;
  // The list in the message names optional sections too: Exceptions and Options appear here,
  // although a README without them passes.
  const std::string all_default = "Directive, Why, Exceptions, Do, Don't, Options, Suppression";
  struct Case {
    std::string name;
    Rule rule;
    std::vector<std::string> expected;
  };
  // Blank lines before the first section are accepted, but a title line is not. Sections must move
  // strictly forward through the template, so a second `Why` is reported as coming after `Why`.
  // Unknown sections are reported in README order, and missing ones follow in template order.
  const std::vector<Case> cases = {
      {"default, full",
       readme_rule(readme_of({"Directive", "Why", "Exceptions", "Do", "Don't", "Options", "Suppression"}), {K::Native}),
       {}},
      {"default, required only",
       readme_rule("\n  \n" + readme_of({"Directive", "Why", "Do", "Don't", "Suppression"}), {K::Norvel}),
       {}},
      {"a title line first",
       readme_rule("# Title\n" + readme_of({"Directive", "Why", "Do", "Don't", "Suppression"}), {K::Native}),
       {"text before `## Directive`, the first section"}},
      {"out of order",
       readme_rule(readme_of({"Directive", "Do", "Why", "Don't", "Suppression"}), {K::Native}),
       {"section `Why` comes after `Do`, and the template puts it before"}},
      {"repeated",
       readme_rule(readme_of({"Directive", "Why", "Why", "Do", "Don't", "Suppression"}), {K::Native}),
       {"section `Why` comes after `Why`, and the template puts it before"}},
      {"not in the template",
       readme_rule(readme_of({"Directive", "Why", "Usage", "Do", "Don't", "Suppression"}), {K::Native}),
       {"section `Usage` is not in the template: " + all_default}},
      {"case and punctuation matter",
       readme_rule(readme_of({"directive", "Why", "Do", "Don’t", "Suppression"}), {K::Native}),
       {"section `directive` is not in the template: " + all_default,
        "section `Don’t` is not in the template: " + all_default, "missing section `Directive`",
        "missing section `Don't`"}},
      {"external",
       readme_rule(readme_of({"Directive", "Why", "Do", "Don't", "Suppression"}), {K::External}),
       {"missing section `Tool`", "missing section `Configuration`"}},
      {"own rules",
       readme_rule(readme_of({"Directive", "Why", "Do", "Suppression"}), {K::Native}, false),
       {"section `Do` is not in the template: Directive, Why, Suppression"}},
      {"judgment",
       readme_rule(readme_of({"Directive", "Why", "Do", "Don't", "Suppression"}), {K::Judgment}),
       {"missing section `Flag`", "missing section `Do not flag`", "missing section `Confirm`"}},
      {"empty",
       readme_rule("", {K::Native}),
       {"missing section `Directive`", "missing section `Why`", "missing section `Do`", "missing section `Don't`",
        "missing section `Suppression`"}},
  };
  for (const auto& c : cases) EXPECT_EQ(readme_issues(c.rule), c.expected) << c.name;
}

TEST(ReadmeTemplate, JudgmentDirectiveLength) {
  const auto with_directive = [](std::size_t chars) {
    // two lines of one paragraph: the line break becomes one space of the directive text
    const std::string first(chars / 2, 'a');
    // The subtracted 1 makes room for the joining space. For 600 the lines have 300 and 299
    // characters, and 300 + 1 + 299 = 600; for 601 they have 300 and 300.
    const std::string second(chars - first.size() - 1, 'b');
    // The other required judgment sections are supplied, so the length is the one thing that can
    // raise an issue.
    return readme_rule("## Directive\n" + first + "\n" + second + "\n" +
                           readme_of({"Why", "Flag", "Do not flag", "Confirm", "Do", "Don't", "Suppression"}),
                       {ImplementationKind::Judgment});
  };
  // The limit is inclusive: 600 passes and 601 is the first length refused.
  EXPECT_TRUE(readme_issues(with_directive(600)).empty());
  EXPECT_EQ(readme_issues(with_directive(601)),
            std::vector<std::string>{
                "the Directive of a judgment rule has at most 600 characters, and this one has 601"});
}

}  // namespace
