// SupportLang: languages by name and by path, meta-variable characters and grammars, as tables.
#include "norvel-language/support_lang.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using norvel_language::SupportLang;

// A name must match as a whole, whatever the case of its ASCII letters: "PYTHON" and "Py" are
// found, while "pyt" and "python3" are not, so neither a prefix nor a longer word is enough.
TEST(SupportLang, FromNameTable) {
  struct Case {
    std::string name;
    std::optional<SupportLang> expected;
  };
  const Case cases[] = {
      {"PYTHON", SupportLang::Python},
      {"Py", SupportLang::Python},
      {"TypeScript", SupportLang::TypeScript},
      {"ts", SupportLang::TypeScript},
      {"jsx", SupportLang::JavaScript},
      {"tsx", SupportLang::Tsx},
      {"golang", SupportLang::Go},
      {"c++", SupportLang::Cpp},
      {"cs", SupportLang::CSharp},
      {"ex", SupportLang::Elixir},
      {"yml", SupportLang::Yaml},
      {"hcl", SupportLang::Hcl},
      {"", std::nullopt},
      {"python3", std::nullopt},
      {"pyt", std::nullopt},
      {"p\xC3\xBDthon", std::nullopt},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    const auto found = norvel_language::support_lang_from_name(c.name);
    if (c.expected) {
      // The ASSERT leaves the test on a missing result, before the next line dereferences it.
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(*found, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(found.has_value()) << c.name;
      // The error carries the name just as the caller gave it, the empty one included.
      EXPECT_EQ(found.error().name, c.name);
    }
  }
}

// Only the last component counts, and its extension is matched with case: "src/app.PY" and
// "dir.py/readme" give nothing. A trailing slash or "/." is dropped first, so "src/app.py/." is
// still Python, but "a.py/.." ends in a parent step and has no file name. A leading dot alone, as
// in ".bashrc", starts no extension.
TEST(SupportLang, FromPathTable) {
  struct Case {
    std::string path;
    std::optional<SupportLang> expected;
  };
  const Case cases[] = {
      {"src/app.py", SupportLang::Python},
      {"src/app.PY", std::nullopt},
      {"a/b.tar.yml", SupportLang::Yaml},
      {"include/x.h", SupportLang::C},
      {"include/x.hpp", SupportLang::Cpp},
      {".bashrc", std::nullopt},
      {"Makefile", std::nullopt},
      {"x.", std::nullopt},
      {"dir.py/readme", std::nullopt},
      {"src/app.py/", SupportLang::Python},
      {"src/app.py/.", SupportLang::Python},
      {"src//app.py", SupportLang::Python},
      {"./app.py", SupportLang::Python},
      {"deploy.workflow", SupportLang::Hcl},
      {"settings.env", SupportLang::Bash},
      {"lib.exs", SupportLang::Elixir},
      {"main.go", SupportLang::Go},
      {"x.tsx", SupportLang::Tsx},
      {"x.mts", SupportLang::TypeScript},
      {"", std::nullopt},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"a.py/..", std::nullopt},
      {"x.\xFF", std::nullopt},  // an extension that is not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(norvel_language::support_lang_from_path(c.path), c.expected) << c.path;
  }
}

// Each set is shared by all the languages, so insert reports false for a repeat within one
// language as well as between two. Names and extensions are kept apart, since "ts" may rightly be
// both.
TEST(SupportLang, NamesAndExtensionsBelongToOneLanguage) {
  std::set<std::string> names, extensions;
  for (SupportLang lang : norvel_language::support_langs()) {
    for (auto name : norvel_language::support_lang_aliases(lang))
      EXPECT_TRUE(names.insert(std::string(name)).second) << name;
    for (auto ext : norvel_language::support_lang_extensions(lang))
      EXPECT_TRUE(extensions.insert(std::string(ext)).second) << ext;
  }
  // Adding or removing a language means changing this count too.
  EXPECT_EQ(norvel_language::support_langs().size(), 28u);
}

TEST(SupportLang, MetaVarCharsAndGrammars) {
  // The characters differ in UTF-8 length: U+00B5 takes two bytes, U+10000 four and '$' one, so an
  // offset past one cannot assume a single byte.
  EXPECT_EQ(norvel_language::meta_var_char(SupportLang::Python), U'\u00B5');
  EXPECT_EQ(norvel_language::meta_var_char(SupportLang::C), U'\U00010000');
  EXPECT_EQ(norvel_language::meta_var_char(SupportLang::Css), U'_');
  EXPECT_EQ(norvel_language::meta_var_char(SupportLang::Html), U'z');
  EXPECT_EQ(norvel_language::meta_var_char(SupportLang::JavaScript), U'$');
  int with_grammar = 0;
  // has_grammar adds 1 or 0 per language. A language may be listed without one: Cpp is found by
  // name and path above, yet counts 0 here.
  for (SupportLang lang : norvel_language::support_langs()) with_grammar += norvel_language::has_grammar(lang);
  EXPECT_EQ(with_grammar, 15);
  EXPECT_FALSE(norvel_language::has_grammar(SupportLang::Cpp));
  EXPECT_EQ(norvel_language::support_lang_name(SupportLang::TypeScript), "TypeScript");
}

}  // namespace
