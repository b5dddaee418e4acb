// Reading rule documents: every key with its defaults, absent kept apart from empty, and the
// reader messages with their key paths and positions, for one document and for several.
#include "norvel-config/rule_config_reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/yaml/reader.hpp"

namespace {

using norvel_config::LabelStyle;
using norvel_config::NorvelSeverity;
using norvel_config::read_rule_config_yaml;
using norvel_config::RuleFileGlob;
using norvel_config::RuleFileGlobConfig;
using norvel_config::SerializableRuleConfig;
using norvel_language::SupportLang;

// Each document of the text read in turn: "ok" or the error as the loader shows it.
std::vector<std::string> outcomes(const std::string& text) {
  // One entry is pushed for each document, failed or not, so an index into the result is the
  // document's place in the text. EachDocumentOfATextNamesItsOwnPosition relies on that.
  std::vector<std::string> out;
  for (auto& document : platform::yaml::read_yaml_documents(text)) {
    // A document can fail at two stages, first as YAML and then as a rule config. Both errors go
    // through `display()`, so an expected message alone does not show which stage refused the
    // text. A failed document does not end the loop, and the ones after it are still read.
    if (!document) {
      out.push_back(document.error().display());
      continue;
    }
    auto config = read_rule_config_yaml(*document);
    out.push_back(config ? "ok" : config.error().display());
  }
  return out;
}

// For texts meant to hold exactly one document. If a text splits into several, or into none, the
// fixed phrase comes back and the comparison fails visibly, where taking the first entry could
// hide the extra ones.
std::string outcome(const std::string& text) {
  const auto all = outcomes(text);
  return all.size() == 1 ? all.front() : "not one document";
}

// For texts that must be accepted. The function returns a value, so it can only use the EXPECT
// macros: gtest's ASSERT macros return without a value and need a void function.
SerializableRuleConfig read(const std::string& text) {
  auto documents = platform::yaml::read_yaml_documents(text);
  EXPECT_EQ(documents.size(), 1u);
  EXPECT_TRUE(documents.front());
  auto config = read_rule_config_yaml(*documents.front());
  // gtest evaluates the streamed operands only when the check fails, so `config.error()` is not
  // touched on a config that was read.
  EXPECT_TRUE(config) << text << ": " << config.error().display();
  // After a failed read the caller gets a default config, so its own checks still run and may
  // report further failures that follow from this one.
  return config ? std::move(*config) : SerializableRuleConfig{};
}

const std::string kHead = "language: Python\nrule: {kind: identifier}\n";

// `expected` is compared with the whole outcome, position included, not with a part of it.
struct Row {
  std::string text;
  std::string expected;
};

TEST(RuleConfigReader, Messages) {
  // Some rows make sense only beside their neighbours. An unknown key such as `descr` may appear
  // twice while a known one may not, yet a tagged value is refused even under the unknown key.
  // Entries directly under `metadata` may repeat, but a map nested inside it may not repeat a key.
  // A key with no value is placed just after its colon, so `severity:` gives column 10 and not 11.
  const Row rows[] = {
      {kHead, "ok"},
      {"- a", "invalid type: sequence, expected struct SerializableRuleConfig"},
      {"~", "invalid type: unit value, expected struct SerializableRuleConfig"},
      {"---\n", "missing field `language` at line 2 column 1"},
      {"rule: {kind: [x]}", "missing field `language`"},  // before the malformed rule
      {"language: Python", "missing field `rule`"},
      {"language: cobol\nrule: {kind: a}", "language: cobol is not supported! at line 1 column 11"},
      {"language: ''\nrule: {kind: a}", "language:  is not supported! at line 1 column 11"},
      {"language: [a]\nrule: {kind: a}", "language: invalid type: sequence, expected SupportLang at line 1 column 11"},
      {kHead + "[a]: 1", "invalid type: sequence, expected field identifier at line 3 column 1"},
      {kHead + "severity: Error",
       "severity: unknown variant `Error`, expected one of `off`, `hint`, `info`, `warning`, "
       "`error` at line 3 column 11"},
      {kHead + "severity: 3", "severity: invalid type: integer `3`, expected enum Severity at line 3 column 11"},
      {kHead + "severity:", "severity: invalid type: unit value, expected enum Severity at line 3 column 10"},
      {kHead + "severity: {error: ~}", "severity: invalid type: map, expected unit variant at line 3 column 11"},
      {kHead + "severity: {}", "severity: invalid value: map, expected map with a single key at line 3 column 11"},
      {kHead + "severity: !x error", "severity: invalid type: enum, expected enum Severity at line 3 column 11"},
      {kHead + "severity: error\nseverity: info", "duplicate field `severity`"},
      {kHead + "rule: {kind: a}", "duplicate field `rule`"},
      {kHead + "note: x\nnote: y", "duplicate field `note`"},
      {kHead + "descr: 1\ndescr: 2", "ok"},
      {kHead + "descr: !x y", "descr: invalid type: enum, expected any value at line 3 column 8"},
      {kHead + "id: [a]", "id: invalid type: sequence, expected a string at line 3 column 5"},
      {kHead + "note: !!null x", "note: invalid value: string \"x\", expected null at line 3 column 7"},
      {kHead + "url: {}", "url: invalid type: map, expected a string at line 3 column 6"},
      {kHead + "files: '*.py'", "files: invalid type: string \"*.py\", expected a sequence at line 3 column 8"},
      {kHead + "files: [123]",
       "files: data did not match any variant of untagged enum RuleFileGlob at line 3 column 8"},
      {kHead + "ignores: [[a]]",
       "ignores: data did not match any variant of untagged enum RuleFileGlob at line 3 column 10"},
      {kHead + "files:\n  - {caseInsensitive: true}",
       "files: data did not match any variant of untagged enum RuleFileGlob at line 4 column 3"},
      {kHead + "files: [{glob: a, glob: b}]",
       "files: data did not match any variant of untagged enum RuleFileGlob at line 3 column 8"},
      {kHead + "files: [!x a]", "files[0]: invalid type: enum, expected any value at line 3 column 9"},
      {kHead + "labels: [a]", "labels: invalid type: sequence, expected a map at line 3 column 9"},
      {kHead + "labels:\n  A: {message: m}", "labels.A: missing field `style` at line 4 column 6"},
      {kHead + "labels:\n  A: {style: tertiary}",
       "labels.A.style: unknown variant `tertiary`, expected `primary` or `secondary` at line 4 column 14"},
      {kHead + "labels:\n  A: 1",
       "labels.A: invalid type: integer `1`, expected struct LabelConfig at line 4 column 6"},
      {kHead + "labels:\n  A: {style: primary, style: primary}",
       "labels.A: duplicate field `style` at line 4 column 6"},
      {kHead + "labels:\n  A: {[x]: 1}",
       "labels.A: invalid type: sequence, expected field identifier at line 4 column 7"},
      {kHead + "labels:\n  [A]: {style: primary}",
       "labels: invalid type: sequence, expected a string at line 4 column 3"},
      {kHead + "metadata: 1", "metadata: invalid type: integer `1`, expected a map at line 3 column 11"},
      {kHead + "metadata:\n  a: !x 1", "metadata.a: invalid type: enum, expected any YAML value at line 4 column 6"},
      {kHead + "metadata:\n  a: {k: 1, k: 2}", "metadata.a: duplicate entry with key \"k\" at line 4 column 13"},
      {kHead + "metadata: {b: 1, b: 2}", "ok"},
      {kHead + "rewriters: {}", "rewriters: invalid type: map, expected a sequence at line 3 column 12"},
      {kHead + "rewriters: [1]",
       "rewriters[0]: invalid type: integer `1`, expected struct SerializableRewriter at line 3 column 13"},
      {kHead + "rewriters:\n  -", "rewriters[0]: missing field `id` at line 4 column 4"},
      {kHead + "rewriters:\n  - {fix: x}", "rewriters[0]: missing field `id` at line 4 column 5"},
      {kHead + "rewriters:\n  - {id: r}", "rewriters[0]: missing field `fix` at line 4 column 5"},
      {kHead + "rewriters:\n  - {id: r, fix: x}", "rewriters[0]: missing field `rule` at line 4 column 5"},
      {kHead + "rewriters:\n  - {id: r, id: s, fix: x}", "rewriters[0]: duplicate field `id` at line 4 column 5"},
      {kHead + "rewriters:\n  - {id: r, fix: 42, rule: {kind: a}}",
       "rewriters[0]: data did not match any variant of untagged enum SerializableFixer at line 4 column 5"},
      // value trees are read last and placed at the document
      {kHead + "fix: 42", "data did not match any variant of untagged enum SerializableFixer"},
      {kHead + "fix: [a, b]", "data did not match any variant of untagged enum SerializableFixer"},
      {kHead + "fix: {template: a, expandStart: ~}",
       "data did not match any variant of untagged enum SerializableFixer"},
      {kHead + "fix: {title: a}", "data did not match any variant of untagged enum SerializableFixer"},
      {kHead + "transform: {A: {trim: {source: $A}}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "transform: {A: {replace: {source: $A, replace: x}}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "transform: {A: {replace: {source: $A, replace: '(', by: x}}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "transform: {A: {substring: [$B, 1]}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "transform: {A: {substring: {source: $B, startChar: 3000000000}}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "transform: {A: {convert: {source: $B, toCase: shout}}}",
       "data did not match any variant of untagged enum Transformation"},
      {kHead + "constraints: 1", "invalid type: integer `1`, expected a map"},
      // values read directly come before the rule core
      {"language: Python\nrule: {nope: 1}\nseverity: bad",
       "severity: unknown variant `bad`, expected one of `off`, `hint`, `info`, `warning`, `error` at line 3 column "
       "11"},
  };
  // EXPECT keeps the loop going after a mismatch, so one run shows every row that differs, each
  // with its text.
  for (const Row& row : rows) EXPECT_EQ(outcome(row.text), row.expected) << row.text;
}

TEST(RuleConfigReader, TheRuleCoreReportsItsOwnErrorsAtTheDocument) {
  // Only the start of the message is compared, so the test does not depend on the full list of
  // rule keys that follows `pattern`.
  const std::string got = outcome("language: Python\nrule: {nope: 1}");
  EXPECT_TRUE(got.starts_with("unknown field `nope`, expected one of `pattern`")) << got;
  // This document begins at the very start of the text, and its error carries no position. The
  // same mistake in a later document does get one, as the third document of
  // EachDocumentOfATextNamesItsOwnPosition shows.
  EXPECT_EQ(got.find(" at line"), std::string::npos) << got;
}

TEST(RuleConfigReader, DefaultsAndAbsentKeys) {
  const SerializableRuleConfig config = read(kHead);
  EXPECT_EQ(config.language, SupportLang::Python);
  EXPECT_EQ(config.id, "");
  EXPECT_EQ(config.message, "");
  EXPECT_EQ(config.severity, NorvelSeverity::Hint);
  // One check covers all the optional parts, so a failure says that some key was wrongly filled in
  // but not which.
  EXPECT_FALSE(config.note || config.url || config.fix || config.rewriters || config.labels || config.files ||
               config.ignores || config.metadata || config.core.constraints || config.core.utils ||
               config.core.transform);
  EXPECT_EQ(config.core.rule.kind, "identifier");
}

// The same `~` is read by the kind of its field. `message` always holds a text, so it becomes the
// one-character string "~"; `ignores` is optional, so it becomes absent. Quotes make it text even
// for an optional field, as `note` shows.
TEST(RuleConfigReader, TextsAreTakenAsWritten) {
  const SerializableRuleConfig config =
      read("language: py\nrule: {kind: a}\nid: 12\nmessage: ~\nnote: '~'\nurl:\nfiles: []\nignores: ~\nlabels: {}");
  // `py` is accepted as another name for Python.
  EXPECT_EQ(config.language, SupportLang::Python);
  // The number is not parsed and printed again: `id` takes the scalar's own characters.
  EXPECT_EQ(config.id, "12");
  EXPECT_EQ(config.message, "~");
  EXPECT_EQ(config.note, "~");
  EXPECT_FALSE(config.url);
  // An empty list or map is present and empty, unlike `ignores: ~`, which leaves the field unset.
  // Code that uses the config can tell the two apart.
  ASSERT_TRUE(config.files);
  EXPECT_TRUE(config.files->empty());
  EXPECT_FALSE(config.ignores);
  ASSERT_TRUE(config.labels);
  EXPECT_TRUE(config.labels->empty());
  // Three spellings of null, all leaving the field unset: the tilde, no value at all, and the
  // explicit tag. The tag does not excuse other text, since `!!null x` is an error in the Messages
  // rows.
  EXPECT_FALSE(read(kHead + "note: ~").note);
  EXPECT_FALSE(read(kHead + "note:").note);
  EXPECT_FALSE(read(kHead + "note: !!null null").note);
}

TEST(RuleConfigReader, SeverityScalarForms) {
  // Plain, single-quoted, double-quoted and block scalars must all give the same name. In the last
  // form `|-` drops any final line break, which would otherwise be part of the value.
  for (const std::string form : {"error", "'error'", "\"error\"", "|-\n  error"}) {
    EXPECT_EQ(read(kHead + "severity: " + form).severity, NorvelSeverity::Error) << form;
  }
  // YAML 1.1 reads a plain `off` as the boolean false. Here it has to stay a string, or this
  // severity could not be written without quotes.
  EXPECT_EQ(read(kHead + "severity: off").severity, NorvelSeverity::Off);
}

TEST(RuleConfigReader, GlobsLabelsAndMetadata) {
  const SerializableRuleConfig config =
      read(kHead +
           "files: ['*.py', {glob: a, caseInsensitive: true}, {glob: b, other: 1}]\n"
           "labels:\n  A: {style: primary}\n  B: {style: secondary, message: m, x: 1}\n"
           "  A: {style: secondary}\n"
           "metadata: {n: 3, list: [t, {k: ~}], n: 4}");
  ASSERT_TRUE(config.files);
  // The size is asserted before the elements are indexed below, because `operator[]` does not
  // check its bounds.
  ASSERT_EQ(config.files->size(), 3u);
  // `std::get` throws when the variant holds the other alternative, so these lines also check that
  // a bare string stays a string and a map becomes a RuleFileGlobConfig.
  EXPECT_EQ(std::get<std::string>((*config.files)[0]), "*.py");
  const auto& second = std::get<RuleFileGlobConfig>((*config.files)[1]);
  EXPECT_EQ(second.glob, "a");
  EXPECT_TRUE(second.case_insensitive);
  // The third glob has an unknown key, `other`, which is ignored, and no `caseInsensitive`, which
  // then defaults to false.
  EXPECT_FALSE(std::get<RuleFileGlobConfig>((*config.files)[2]).case_insensitive);
  ASSERT_TRUE(config.labels);
  EXPECT_EQ(config.labels->at("A").style, LabelStyle::Secondary);  // the later entry
  EXPECT_FALSE(config.labels->at("A").message);
  EXPECT_EQ(config.labels->at("B").message, "m");
  ASSERT_TRUE(config.metadata);
  // `n` is given as 3 and then as 4, and the later entry wins, as with the repeated label `A`.
  EXPECT_EQ(*config.metadata->at("n").unsigned_integer(), 4u);
  // `sequence()` returns a pointer that is null for other kinds of value, so it is asserted before
  // the next line follows it.
  ASSERT_NE(config.metadata->at("list").sequence(), nullptr);
  EXPECT_EQ(config.metadata->at("list").sequence()->size(), 2u);
}

// A rewriter keeps `id` and `fix` in the same map as the keys of its rule core, and both parts are
// filled from that one map. `note` is a key of the document but not of a rewriter, so here it is
// passed over like any unknown key.
TEST(RuleConfigReader, RewritersKeepTheirOwnKeysAndCore) {
  const SerializableRuleConfig config =
      read(kHead +
           "rewriters:\n  - id: r\n    fix: '<$A>'\n    rule: {pattern: $A}\n    transform: {B: 'substring($A,)'}"
           "\n    note: ignored");
  ASSERT_TRUE(config.rewriters);
  ASSERT_EQ(config.rewriters->size(), 1u);
  const auto& rewriter = config.rewriters->front();
  EXPECT_EQ(rewriter.id, "r");
  EXPECT_EQ(std::get<std::string>(rewriter.fix), "<$A>");
  EXPECT_TRUE(rewriter.core.rule.pattern);
  ASSERT_TRUE(rewriter.core.transform);
  // Only the presence of `B` is checked. Reading does not parse the transform string; a syntax
  // error in one is reported when a core is built from it.
  EXPECT_TRUE(rewriter.core.transform->contains("B"));
}

TEST(RuleConfigReader, EachDocumentOfATextNamesItsOwnPosition) {
  const std::string text = kHead + "---\n" + kHead + "severity: loud\n---\nlanguage: Python\nrule: {nope: 1}\n";
  const auto got = outcomes(text);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "ok");
  EXPECT_EQ(got[1],
            "severity: unknown variant `loud`, expected one of `off`, `hint`, `info`, `warning`, `error` "
            "at line 6 column 11");
  EXPECT_TRUE(got[2].starts_with("unknown field `nope`") && got[2].ends_with(" at line 8 column 1")) << got[2];
  // a final separator opens an empty document, which has no language
  const auto trailing = outcomes(kHead + "---\n");
  ASSERT_EQ(trailing.size(), 2u);
  EXPECT_TRUE(trailing[1].starts_with("missing field `language`")) << trailing[1];
}

TEST(RuleConfigReader, NestingBelowTheDocumentIsBounded) {
  // `deep` is an unknown key, so the bound holds even for values that no field takes.
  const auto nested = [](int levels) { return kHead + "deep: " + std::string(levels, '[') + std::string(levels, ']'); };
  // Together with the document's own map, 127 brackets make 128 nested collections, the most that
  // is accepted; the next line adds one more.
  EXPECT_EQ(outcome(nested(127)), "ok");
  EXPECT_TRUE(outcome(nested(128)).starts_with("recursion limit exceeded")) << outcome(nested(128));
}

TEST(RuleConfigReader, HostileTextsFailWithAClearMessage) {
  // far deeper than the budget
  EXPECT_TRUE(outcome(kHead + "deep: " + std::string(100000, '[')).starts_with("recursion limit exceeded"));
  // The brackets are never closed, yet the error is the depth limit and not a missing end, so
  // reading stops on the way down.
  EXPECT_TRUE(outcome(kHead + "deep: " + std::string(100000, '{')).starts_with("recursion limit exceeded"));
  // an alias bomb: each level doubles the last
  std::string bomb = kHead + "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // `a0` holds 10 scalars and each later entry names the one before it twice, so `a29` would
  // expand to 10 * 2^29, over five billion scalars, from a text of 32 lines.
  for (int i = 1; i < 30; ++i) bomb += fmt::format("a{0}: &a{0} [*a{1}, *a{1}]\n", i, i - 1);
  EXPECT_EQ(outcome(bomb), "repetition limit exceeded");
  EXPECT_TRUE(outcome(kHead + "x: *nowhere").starts_with("unknown anchor"));
  // invalid UTF-8 is a syntax error of the text
  const std::string invalid = outcome(kHead + "message: \"a\xff\xfe\"");
  // The wording is left open here: the text must be refused, and with a message that is not empty.
  EXPECT_NE(invalid, "ok");
  EXPECT_FALSE(invalid.empty());
  // ten megabytes of text read in full
  const std::string big(10u << 20, 'x');
  const auto config = read(kHead + "message: " + big);
  // 10u << 20 is 10485760 characters, and an equal size shows that nothing was cut off.
  EXPECT_EQ(config.message.size(), big.size());
}

}  // namespace
