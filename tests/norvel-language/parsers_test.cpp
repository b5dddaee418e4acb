// The grammars of the build: supported ABIs, kind and field ids by name, languages without a grammar.
#include "norvel-language/parsers.hpp"

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

namespace {

using norvel_language::SupportLang;

// Languages without a grammar are skipped before ts_language_of is called, because that call ends
// the process for such a language, as the death test below expects. A null handle fails the ASSERT
// and leaves the test, so the ABI is read only from a loaded grammar.
TEST(Parsers, EveryGrammarLoadsWithASupportedAbi) {
  for (SupportLang lang : norvel_language::support_langs()) {
    if (!norvel_language::has_grammar(lang)) continue;
    const auto handle = norvel_language::ts_language_of(lang);
    ASSERT_TRUE(handle) << norvel_language::support_lang_name(lang);
    const auto abi = ts_language_abi_version(handle.get());
    EXPECT_GE(abi, 13u);
    EXPECT_LE(abi, 15u);
  }
}

// Id 0 means the name was not found, so known kinds are only checked to be nonzero; their exact
// ids depend on the grammar's tables.
TEST(Parsers, KindIdsOfNames) {
  EXPECT_NE(norvel_language::kind_id_of_name(SupportLang::Python, "call"), 0);
  EXPECT_NE(norvel_language::kind_id_of_name(SupportLang::TypeScript, "arrow_function"), 0);
  EXPECT_EQ(norvel_language::kind_id_of_name(SupportLang::Python, "no_such_kind"), 0);
  // anonymous kinds are not found among the named ones
  EXPECT_EQ(norvel_language::kind_id_of_name(SupportLang::Python, "("), 0);
  EXPECT_EQ(norvel_language::kind_id_of_name(SupportLang::Rust, "ERROR"), norvel_language::kErrorKindId);
}

TEST(Parsers, FieldIdsOfNames) {
  // The result has two layers: no name given is a success holding nullopt, a known name a success
  // holding an id, and an unknown name an error.
  EXPECT_EQ(norvel_language::field_id_of_name(SupportLang::Python, std::nullopt).value(), std::nullopt);
  const auto known = norvel_language::field_id_of_name(SupportLang::Python, "function");
  ASSERT_TRUE(known.has_value());
  EXPECT_TRUE(known->has_value());
  const auto unknown = norvel_language::field_id_of_name(SupportLang::Python, "nonsense");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().display(), "Relational rule contains invalid field nonsense.");
}

// EXPECT_DEATH runs the call in a child process, so the abort does not end the other tests.
TEST(ParsersDeathTest, LanguagesWithoutGrammarStop) {
  EXPECT_DEATH(norvel_language::ts_language_of(SupportLang::Kotlin),
               "not implemented: tree-sitter parser is not implemented when feature flag is off.");
}

}  // namespace
