// Meta-variables: their forms under each sigil, sigil substitution, pattern preprocessing, defined variables.
#include "norvel-core/meta_var.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "norvel-core/pattern.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::MetaVariable;
using norvel_core::parse_meta_var;
using norvel_language::SupportLang;

// `named` is true for the single-sigil form `$A` and false for `$$A`, which also takes unnamed
// nodes.
MetaVariable capture(std::string name, bool named) { return {MetaVariable::Capture{std::move(name), named}}; }
MetaVariable dropped(bool named) { return {MetaVariable::Dropped{named}}; }
MetaVariable multiple() { return {MetaVariable::Multiple{}}; }
MetaVariable multi_capture(std::string name) { return {MetaVariable::MultiCapture{std::move(name)}}; }

TEST(ParseMetaVar, RecognisesEveryFormWithTheDollarSigil) {
  struct Case {
    std::string_view text;
    std::optional<MetaVariable> expected;
  };
  // After one or two sigils a name starts with an uppercase letter or an underscore; digits may
  // follow but not lead. After three sigils a digit may lead too, so `$$$1` captures while `$1A`
  // is refused. A leading underscore means that nothing is bound, whatever follows it.
  const Case cases[] = {
      {"$", std::nullopt},
      {"$$", std::nullopt},
      {"$$$", multiple()},
      {"$$$$", std::nullopt},
      {"$$$ARGS", multi_capture("ARGS")},
      {"$$$1", multi_capture("1")},
      {"$$$_", multiple()},
      {"$$$_REST", multiple()},
      {"$$$args", std::nullopt},
      {"$A1_B", capture("A1_B", true)},
      {"$$A", capture("A", false)},
      {"$1A", std::nullopt},
      {"$a", std::nullopt},
      {"$A\xC3\xA9", std::nullopt},  // a non-ASCII letter in the name
      {"$_", dropped(true)},
      {"$_TMP", dropped(true)},
      {"$$_", dropped(false)},
      {"$$_X", dropped(false)},
      {"A", std::nullopt},
      {"", std::nullopt},
      {"x$A", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_meta_var(c.text, U'$'), c.expected) << c.text;
}

TEST(ParseMetaVar, MultiByteSigils) {
  // The literal is split because a hex escape takes in all the hex digits that follow: written
  // together, the `A` would become part of the escape. `REST` below starts with a letter that is
  // no hex digit and needs no split.
  EXPECT_EQ(parse_meta_var("\xC2\xB5"
                           "A",
                           U'\u00B5'),
            capture("A", true));
  EXPECT_EQ(parse_meta_var("\xC2\xB5\xC2\xB5\xC2\xB5REST", U'\u00B5'), multi_capture("REST"));
  EXPECT_EQ(parse_meta_var("\xF0\x90\x80\x80\xF0\x90\x80\x80"
                           "B",
                           U'\U00010000'),
            capture("B", false));
  // a `$` that was not substituted is no meta-variable in a language with another sigil
  EXPECT_EQ(parse_meta_var("$A", U'\u00B5'), std::nullopt);
}

TEST(SubstituteSigils, ReplacesOnlyRunsThatIntroduceMetaVariables) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A run of dollars is replaced when an uppercase letter or an underscore follows it, or when it
  // is exactly three long. So `$$$` changes on its own, while `$$` at the end and `$a` remain
  // ordinary text. All dollars of a run are replaced, even the four of `$$$$A`, which is then no
  // valid meta-variable.
  const Case cases[] = {
      {"$A",
       "\xC2\xB5"
       "A"},
      {"$$B",
       "\xC2\xB5\xC2\xB5"
       "B"},
      {"$_", "\xC2\xB5_"},
      {"f($$$)", "f(\xC2\xB5\xC2\xB5\xC2\xB5)"},
      {"x $$$", "x \xC2\xB5\xC2\xB5\xC2\xB5"},
      {"$$$$A",
       "\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5"
       "A"},
      {"$a $1 $( $$", "$a $1 $( $$"},
      {"cost $", "cost $"},
      {"print($A, $$$REST)",
       "print(\xC2\xB5"
       "A, \xC2\xB5\xC2\xB5\xC2\xB5REST)"},
      {"\xC3\xA9$A",
       "\xC3\xA9\xC2\xB5"
       "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(norvel_core::substitute_sigils(c.text, U'\u00B5'), c.expected) << c.text;
}

TEST(PreprocessPattern, BorrowsForDollarLanguagesAndSubstitutesForOthers) {
  const std::string text = "foo($A)";
  const auto js = norvel_core::preprocess_pattern(SupportLang::JavaScript, text);
  EXPECT_FALSE(js.is_owned());
  // The same address shows that no copy was made, so `text` has to outlive the result.
  EXPECT_EQ(js.view().data(), text.data());
  const auto python = norvel_core::preprocess_pattern(SupportLang::Python, text);
  EXPECT_TRUE(python.is_owned());
  EXPECT_EQ(python.view(),
            "foo(\xC2\xB5"
            "A)");
  // The sigil differs by language and need not be a special character: an underscore for CSS, the
  // letter z for HTML, and a four-byte character for C.
  EXPECT_EQ(norvel_core::preprocess_pattern(SupportLang::Css, "$A").view(), "_A");
  EXPECT_EQ(norvel_core::preprocess_pattern(SupportLang::Html, "$A").view(), "zA");
  EXPECT_EQ(norvel_core::preprocess_pattern(SupportLang::C, "$A").view(),
            "\xF0\x90\x80\x80"
            "A");
}

// These names are read with the dollar as their sigil even for Python, whose patterns are
// rewritten to another one.
TEST(TransformSourceVar, ReadsDollarVariablesInEveryLanguage) {
  EXPECT_EQ(norvel_core::transform_source_var("$A", SupportLang::Rust).value(), capture("A", true));
  EXPECT_EQ(norvel_core::transform_source_var("$$$ARGS", SupportLang::Python).value(), multi_capture("ARGS"));
  EXPECT_EQ(norvel_core::transform_source_var("$_", SupportLang::JavaScript).value(), dropped(true));
  const auto malformed = norvel_core::transform_source_var("A", SupportLang::Rust);
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error().source, "A");
  EXPECT_EQ(malformed.error().display(), "source `A` should be $-prefixed.");
  // A dollar followed by a lowercase letter is refused with the same message as a missing dollar,
  // so the text does not tell the two cases apart.
  EXPECT_EQ(norvel_core::transform_source_var("$a", SupportLang::Python).error().display(),
            "source `$a` should be $-prefixed.");
}

TEST(PatternDefinedVars, CollectsCapturingNamesOnly) {
  const auto pattern = pattern_fixture::compile(SupportLang::Python, "f($A, $_, $$$B, $$$, $$C)");
  // The set holds views instead of strings, so the pattern is kept in a variable that lives until
  // the comparison is done.
  std::set<std::string_view> names;
  norvel_core::pattern_defined_vars(pattern, names);
  // `$$C` counts because it binds a name, although it also accepts unnamed nodes; `$_` and the
  // bare `$$$` bind nothing and are left out.
  EXPECT_EQ(names, (std::set<std::string_view>{"A", "B", "C"}));
}

}  // namespace
