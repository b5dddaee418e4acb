/*
 * Checks that YAML rule documents load into compiled rules with the expected ids, flags, globs and
 * requirements, and that bad documents fail with the expected messages. Text goes through
 * load_norvel_rules, which gives either the rules in document order or an error with a chain of
 * messages. The requirement of a rule is derived in a second step, build_norvel_rule_set, which
 * takes the loaded rules over, so the checks on a loaded rule have to come before it. The built-in
 * documents are read from the source tree; the other tests hold their YAML inline.
 */
#include "zarvek-norvel/rule_loading.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "requirement_text.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace {

using zarvek_norvel::CompiledNorvelRule;
using zarvek_norvel::load_norvel_rules;

// A file that cannot be opened is recorded as a failure but does not stop the test: the result is
// then an empty string, which loads as zero rules and fails the size check of the caller. Binary
// mode keeps the bytes as they are on disk.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts the three switches into one string, so that a row of the table states them together and a
// failed comparison shows them side by side.
std::string flags(const CompiledNorvelRule& rule) {
  return fmt::format("anchors {} whole-regions {} inside {}", rule.anchors_usable, rule.needs_whole_regions,
                     rule.uses_inside);
}

// Every built-in rule document loads through the loader, and the rule set derives from it the
// requirement its rule allows: literals of its expressions, chains of its patterns, `True` where
// nothing bounds the text (a kind, or a pattern of meta-variables and punctuation). Chains leave
// out the tokens that Python's parser may insert as missing: ",", ".", "return", "type", "async".
TEST(LoadNorvelRules, BuiltinRuleDocuments) {
  struct Case {
    std::string file;
    std::string id;
    std::string flags;
    // Compared as text, so order and repetition count: a rule with six alternatives lists six
    // chains even where they are equal. Within a chain "|" separates the tokens, as in
    // `C(print|()` for the token `print` followed by "(".
    std::string requirement;
  };
  // One row for each document under the rules folder; a new document needs its row here, or the
  // count below no longer agrees. The expected values differ by language too: the Python chain
  // `C(logging|getLogger)` has no ".", while the TypeScript chain `C(console|.|log)` keeps it.
  const std::vector<Case> cases = {
      {"architecture/arch-database-package/python.yml", "arch-database-package",
       "anchors true whole-regions false inside false",
       "Any[All[C(class),C((|SQLModel|table|=|True)],C(create_engine|(),C(sessionmaker|()]"},
      {"architecture/db-no-create-all/python.yml", "db-no-create-all", "anchors true whole-regions true inside false",
       "All[L(metadata.create_all),C(create_all)]"},
      {"architecture/settings-base-class/python.yml", "settings-base-class",
       "anchors true whole-regions true inside false", "All[L(Settings),L(BaseModel)]"},
      {"architecture/settings-direct-instantiation/python.yml", "settings-direct-instantiation",
       "anchors true whole-regions true inside false", "True"},
      {"architecture/settings-module/python.yml", "settings-module", "anchors true whole-regions false inside false",
       "Any[C(os|getenv),C(os|environ)]"},
      {"data-models/no-dict-alias/python.yml", "no-dict-alias", "anchors true whole-regions false inside false",
       "Any[C(=|dict),C(=|dict|[),C(=|dict),C(=|dict|[),C(=|dict),C(=|dict|[)]"},
      {"data-models/no-dict-call-return/python.yml", "no-dict-call-return",
       "anchors true whole-regions false inside false", "C(dict|()"},
      {"data-models/no-dict-literal-return/python.yml", "no-dict-literal-return",
       "anchors true whole-regions false inside true", "True"},
      {"data-models/no-dict-return-annotation/python.yml", "no-dict-return-annotation",
       "anchors true whole-regions false inside false",
       "Any[All[C(def),C(->|dict)],All[C(def),C(->|dict|[)],All[C(def),C(->|dict)],All[C(def),C(->|dict|[)]]"},
      {"fastapi/api-request-schema-name/python.yml", "api-request-schema-name",
       "anchors true whole-regions true inside false", "L(BaseModel)"},
      {"fastapi/api-response-schema-name/python.yml", "api-response-schema-name",
       "anchors true whole-regions true inside false", "L(BaseModel)"},
      {"fastapi/api-schema-in-route-module/python.yml", "api-schema-in-route-module",
       "anchors true whole-regions true inside false", "L(BaseModel)"},
      {"fastapi/api-schemas-extra-forbid/python.yml", "api-schemas-extra-forbid",
       "anchors true whole-regions true inside false", "L(BaseModel)"},
      {"logging/log-get-logger/python.yml", "log-get-logger", "anchors true whole-regions false inside false",
       "Any[C(logging|getLogger),C(getLogger|()]"},
      {"logging/log-no-print/python.yml", "log-no-print", "anchors true whole-regions false inside false",
       "C(print|()"},
      {"logging/log-no-print/typescript.yml", "log-no-print", "anchors true whole-regions false inside false",
       "C(console|.|log)"},
      {"process/cli-typed-framework/python.yml", "cli-typed-framework", "anchors true whole-regions false inside false",
       "Any[C(import|argparse),All[C(import|argparse),C(as)],All[C(from|argparse),C(import)],C(import|click),All[C(import|click),C(as)],All[C(from|click),C(import)],C(sys|argv)]"},
  };
  const std::filesystem::path folder = std::filesystem::path(ZARVEK_SOURCE_DIR) / "lint" / "rules";
  // Counting the documents on disk catches one that has no row. The opposite case, a row whose
  // file is gone, also shows up when its file is read.
  std::size_t documents = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".yml") ++documents;
  }
  EXPECT_EQ(documents, cases.size());
  for (const Case& c : cases) {
    auto loaded = load_norvel_rules(read_file(folder / c.file));
    // Has to stop the test, since the lines below dereference the result.
    ASSERT_TRUE(loaded) << c.file << ": " << loaded.error().display();
    ASSERT_EQ(loaded->size(), 1u) << c.file;
    EXPECT_EQ(loaded->front().id(), c.id) << c.file;
    EXPECT_EQ(flags(loaded->front()), c.flags) << c.file;
    // The move empties the loaded list, so id and flags are compared above. The set holds this
    // single rule, which is why the first group and the first rule are the ones to look at.
    const auto set = zarvek_norvel::build_norvel_rule_set(std::move(*loaded), {});
    const zarvek_norvel::LanguageGroup& group = set.groups.front();
    // A group may come without a chain matcher, and a null pointer is passed then.
    EXPECT_EQ(zarvek_norvel::testing::describe(set.rules.front().requirement,
                                               group.chain_matcher ? &*group.chain_matcher : nullptr),
              c.requirement)
        << c.file;
  }
}

// A failed load gives the chain of messages of its first failure, outermost first; only the
// messages given are compared (the YAML reader and the rule language add their own below them).
TEST(LoadNorvelRules, Errors) {
  const std::string refused_cpp =
      "rule language `cpp` is not compiled into this zarvek build (enable the zarvek-norvel feature for it, or "
      "`all-languages`)";
  // Loads without error by itself, so a case that appends to it fails because of the appended
  // lines.
  const std::string ok = "id: a\nlanguage: python\nrule: {pattern: print($A)}\n";
  struct Case {
    std::string name;
    std::string text;
    // The expected start of the chain, outermost message first. An empty list asks only that the
    // outermost message is not the general "invalid norvel rule".
    std::vector<std::string> messages;
  };
  // Two rows fix the order of the checks. The first document with `nope` is broken as well, yet
  // the error is about `cpp` in the second one, so languages are checked over the documents before
  // a rule is compiled. When the first document is a list, that check ends there, the `cpp` after
  // it goes unnoticed, and the ordinary parse error is reported.
  const std::vector<Case> cases = {
      {"no language",
       "id: a\nrule: {pattern: print($A)}\n",
       {"invalid norvel rule", "Fail to parse yaml as RuleConfig"}},
      {"a language without grammar in a later document",
       "id: a\nlanguage: python\nrule: {nope: 1}\n---\n"
       "id: b\nlanguage: cpp\nrule: {kind: x}\n",
       {refused_cpp}},
      {"the name as written",
       "id: b\nlanguage: Swift\nrule: {kind: x}\n",
       {"rule language `Swift` is not compiled into this zarvek build (enable the zarvek-norvel feature for it, or "
        "`all-languages`)"}},
      {"a head that cannot be read ends the pre-check",
       "- a\n---\nid: b\nlanguage: cpp\nrule: {kind: x}\n",
       {"invalid norvel rule", "Fail to parse yaml as RuleConfig"}},
      {"no such language",
       "id: a\nlanguage: klingon\nrule: {kind: x}\n",
       {"invalid norvel rule", "Fail to parse yaml as RuleConfig"}},
      {"a bad rule",
       "id: a\nlanguage: python\nrule: {nope: 1}\n",
       {"invalid norvel rule", "Fail to parse yaml as RuleConfig"}},
      {"an unknown kind",
       "id: a\nlanguage: python\nrule: {kind: no_such_kind}\n",
       {"invalid norvel rule", "Fail to parse yaml as Rule."}},
      {"a rewriter without fix",
       ok + "rewriters: [{id: r, rule: {kind: identifier}, fix: []}]\n",
       {"invalid norvel rule", "Rewriter `r` has invalid configuration."}},
      {"a label the rule does not define",
       ok + "transform: {B: {substring: {source: $A}}}\nlabels: {B: {style: primary}}\n",
       {"invalid norvel rule", "Label meta-variable `B` must be defined in `rule` or `constraints`."}},
      {"no candidate kinds",
       "id: a\nlanguage: python\nrule: {regex: x}\n",
       {"invalid norvel rule", "Rule must specify a set of AST kinds to match. Try adding `kind` rule."}},
      {"an invalid glob is the glob library's own error", ok + "files: ['[a']\n", {}},
  };
  for (const Case& c : cases) {
    auto loaded = load_norvel_rules(c.text);
    ASSERT_FALSE(loaded) << c.name;
    const std::vector<std::string>& messages = loaded.error().messages();
    // Guards the indexing below; the real chain may be longer than the expected one.
    ASSERT_GE(messages.size(), c.messages.size()) << c.name << ": " << loaded.error().display();
    for (std::size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(messages[i], c.messages[i]) << c.name;
    if (c.messages.empty()) {
      EXPECT_NE(messages.front(), "invalid norvel rule") << c.name;
    }
  }
}

TEST(LoadNorvelRules, DocumentsInOrderAndTheirGlobs) {
  // Text without a document is a success with zero rules, not an error.
  EXPECT_EQ(load_norvel_rules("").value().size(), 0u);
  EXPECT_EQ(load_norvel_rules("# only a comment\n").value().size(), 0u);
  // `Python` and `PYTHON` both load, so the case of a language name does not matter. The two
  // documents share a glob and differ in its form: a plain string, and a map that turns case
  // folding on.
  auto loaded = load_norvel_rules(
      "id: a\nlanguage: Python\nrule: {pattern: print($A)}\nfiles: ['SRC/*.py']\n---\n"
      "id: b\nlanguage: PYTHON\nrule: {pattern: print($A)}\nfiles: [{glob: 'SRC/*.py', caseInsensitive: true}]\n"
      "ignores: []\n");
  ASSERT_TRUE(loaded) << loaded.error().display();
  ASSERT_EQ(loaded->size(), 2u);
  const CompiledNorvelRule& exact = (*loaded)[0];
  const CompiledNorvelRule& folded = (*loaded)[1];
  EXPECT_EQ(exact.id(), "a");
  EXPECT_EQ(folded.id(), "b");
  // Both globs must be present before they are dereferenced below.
  ASSERT_TRUE(exact.files && folded.files);
  EXPECT_FALSE(exact.files->is_match("src/a.py"));
  EXPECT_TRUE(exact.files->is_match("SRC/a.py"));
  EXPECT_TRUE(folded.files->is_match("src/a.py"));
  // A missing `ignores` and an empty one stay distinct: the first leaves the field unset, the
  // second gives a set of globs that is present.
  EXPECT_FALSE(exact.ignores.has_value());
  ASSERT_TRUE(folded.ignores.has_value());
  EXPECT_FALSE(folded.ignores->is_match("src/a.py"));  // an empty list matches nothing
  EXPECT_TRUE(folded.requirement.is_true());           // until a rule set derives it
  EXPECT_FALSE(folded.prefilter_override.has_value());
}

// Utility rules hide what a rule matches from its requirement: non-empty `utils` make its
// matches unlocatable from hits; an empty map does not.
TEST(LoadNorvelRules, UtilsTurnAnchorsOff) {
  // The pattern is the same in the three runs, so the flag can change only through `utils`.
  const std::string head = "id: a\nlanguage: javascript\nrule: {pattern: foo($A)}\n";
  // The rule never refers to `u`, so it is the presence of a utility that turns the anchors off,
  // not its use.
  for (const auto& [utils, anchors] : std::vector<std::pair<std::string, bool>>{
           {"", true}, {"utils: {}\n", true}, {"utils: {u: {kind: identifier}}\n", false}}) {
    auto loaded = load_norvel_rules(head + utils);
    ASSERT_TRUE(loaded) << utils << loaded.error().display();
    EXPECT_EQ(loaded->front().anchors_usable, anchors) << utils;
  }
}

}  // namespace
