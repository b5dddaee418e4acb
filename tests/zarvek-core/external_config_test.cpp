// External rules: which implementations give a configuration check, where their project files
// are read, and TOML containment.
#include "zarvek-core/external_config.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/toml/parse.hpp"

namespace {

using namespace zarvek_core;
using zarvek_catalog::Implementation;
using zarvek_catalog::ImplementationKind;
namespace fs = std::filesystem;

// Rules are built in memory and TOML is parsed from literals, so the tests need no project on
// disk. They follow the steps of a configuration check: which implementations of a rule give one,
// whether a project's table holds the wanted fragment, and whether the target path may be read at
// all. Every table row pairs one input with its expected answer.
Implementation external(std::optional<std::string> tool, std::optional<std::string> config,
                        std::optional<std::string> text) {
  Implementation implementation;
  implementation.kind = ImplementationKind::External;
  implementation.tool = std::move(tool);
  implementation.config = std::move(config);
  implementation.file_text = std::move(text);
  return implementation;
}

TEST(ExternalConfigChecks, QualifyingImplementationsInOrder) {
  zarvek_catalog::Rule rule;
  rule.id = "complexity";
  rule.standard = "KTQ-9";
  // Complete in every respect but its kind, so only the kind can be the reason it is left out.
  Implementation norvel = external("t", "config/x.toml", "a = 1");
  norvel.kind = ImplementationKind::Norvel;
  // The first and last entries qualify and the six between them each break one condition, which
  // also shows that the checks keep the order of the implementations.
  rule.implementations = {
      external("ruff", "config/ruff.toml", "[lint]\nselect = [\"C901\"]\n"),
      norvel,                                            // another kind
      external(std::nullopt, "config/x.toml", "a = 1"),  // no tool
      external("t", "Config/x.toml", "a = 1"),           // the prefix compares exactly
      external("t", "config", "a = 1"),                  // shorter than the prefix
      external("t", std::nullopt, "a = 1"),              // no config
      external("t", "config/x.toml", std::nullopt),      // no kept text
      external("complexipy", "config/pyproject.toml", "[tool.complexipy]\nmax = 15\n"),
  };
  const auto checks = external_config_checks(rule);
  ASSERT_EQ(checks.size(), 2u);
  // The target is the config path without its `config/` prefix, so `config/ruff.toml` is looked
  // for as `ruff.toml`. The id and the standard come from the rule, the tool and the text from the
  // implementation.
  EXPECT_EQ(checks[0],
            (ExternalConfigCheck{"complexity", "ruff", "ruff.toml", "[lint]\nselect = [\"C901\"]\n", "KTQ-9"}));
  EXPECT_EQ(checks[1].tool, "complexipy");
  EXPECT_EQ(checks[1].target, "pyproject.toml");

  // The standard is optional: without it the check is still made and just carries none.
  rule.standard.reset();
  EXPECT_EQ(external_config_checks(rule)[0].standard, std::nullopt);
  EXPECT_TRUE(external_config_checks(zarvek_catalog::Rule{}).empty());
}

platform::toml::TomlTable table(std::string_view text) {
  auto parsed = platform::toml::parse_toml(text);
  // Text that does not parse fails the test here, and the empty table returned below merely lets
  // the remaining rows run.
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed->as_table() : platform::toml::TomlTable{};
}

TEST(TomlTableContains, Table) {
  struct Case {
    const char* name;
    const char* target;
    const char* fragment;
    bool held;
  };
  // Each row gives the project's text first and the wanted fragment second. Extra keys in the
  // project do no harm, but each key of the fragment must be there with a value of the same type.
  // Each item of a fragment array needs some project item that holds it, and two may share one:
  // `[1]` holds `[1, 1]` but not `[1, 2]`. In the nested case the fragment's only repo is held by
  // `two`, whose second hook has the id `ruff`; its extra `args` do not matter.
  const Case cases[] = {
      {"empty fragment, empty target", "", "", true},
      {"empty fragment, any target", "a = 1", "", true},
      {"same scalar", "a = 'x'\nb = 2", "a = 'x'", true},
      {"missing key", "b = 2", "a = 1", false},
      {"other text", "a = 'y'", "a = 'x'", false},
      {"integer is not a float", "a = 1.0", "a = 1", false},
      {"float is not an integer", "a = 1", "a = 1.0", false},
      {"floats compare numerically", "a = 0.5", "a = 5e-1", true},
      {"NaN is never held", "a = nan", "a = nan", false},
      {"booleans", "a = true", "a = false", false},
      {"date-times field by field", "a = 1979-05-27T07:32:00Z", "a = 1979-05-27T07:32:00Z", true},
      {"offset differs", "a = 1979-05-27T07:32:00Z", "a = 1979-05-27T07:32:00+01:00", false},
      {"nested tables", "[t.u]\nv = 1\nw = 2", "[t.u]\nv = 1", true},
      {"a table is not held by an array", "t = [1]", "[t]\nv = 1", false},
      {"a table is not held by a string", "t = 'x'", "[t]\nv = 1", false},
      {"repeated fragment items share one item", "a = [1]", "a = [1, 1]", true},
      {"every fragment item needed", "a = [1]", "a = [1, 2]", false},
      {"order does not matter", "a = [3, 2, 1]", "a = [1, 3]", true},
      {"empty fragment array", "a = []", "a = []", true},
      {"non-empty fragment array, empty target", "a = []", "a = [1]", false},
      {"array is not held by a table", "[a]\nb = 1", "a = [1]", false},
      {"arrays of tables at depth",
       "[[repos]]\nrepo = 'one'\n[[repos.hooks]]\nid = 'black'\n"
       "[[repos]]\nrepo = 'two'\n[[repos.hooks]]\nid = 'isort'\n[[repos.hooks]]\nid = 'ruff'\nargs = ['--fix']\n",
       "[[repos]]\n[[repos.hooks]]\nid = 'ruff'\n", true},
      {"arrays of tables, absent id", "[[repos]]\n[[repos.hooks]]\nid = 'black'\n",
       "[[repos]]\n[[repos.hooks]]\nid = 'ruff'\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_table_contains(table(c.target), table(c.fragment)), c.held) << c.name;
}

TEST(TomlTableContains, ArrayAndValueEntryPoints) {
  using platform::toml::TomlArray;
  using platform::toml::TomlValue;
  // The functions for arrays and single values are also called directly, and must agree with the
  // table cases: items may be shared, an empty array holds only an empty one, and the string `1`
  // is not the integer 1.
  const TomlArray ones{TomlValue(std::int64_t{1})};
  EXPECT_TRUE(array_contains(ones, TomlArray{TomlValue(std::int64_t{1}), TomlValue(std::int64_t{1})}));
  EXPECT_FALSE(array_contains(TomlArray{}, TomlArray{TomlValue(std::int64_t{1})}));
  EXPECT_TRUE(array_contains(TomlArray{}, TomlArray{}));
  EXPECT_FALSE(value_contains(TomlValue(std::string("1")), TomlValue(std::int64_t{1})));
  EXPECT_TRUE(value_contains(TomlValue(TomlArray{}), TomlValue(TomlArray{})));
}

TEST(ConfigTargetPath, RefusesWhatIsWrittenToLeaveTheRoot) {
  // The message quotes the target exactly as it was written, not in a resolved form.
  const auto refusal = [](std::string_view target) {
    return fmt::format(
        "{} lies outside the project root, so zarvek does not read it for the configuration of an external rule",
        target);
  };
  struct Case {
    const char* target;
    std::optional<fs::path> path;  // none: refused
  };
  // Two dots count only as a whole path component, so `a..b/x.toml` is accepted. `sub/..` is
  // refused although it leads back to the root itself and not above it, and an absolute path is
  // refused too.
  const Case cases[] = {
      {"ruff.toml", "ruff.toml"},    {"sub/inner.toml", "sub/inner.toml"}, {"a..b/x.toml", "a..b/x.toml"},
      {"../x.toml", std::nullopt},   {"sub/../../x.toml", std::nullopt},   {"sub/..", std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = config_target_path(c.target);
    if (c.path) {
      // Must come before the dereference below. The streamed `error()` is evaluated only when the
      // assertion fails, which is when there is an error to read.
      ASSERT_TRUE(found.has_value()) << c.target << ": " << found.error();
      EXPECT_EQ(*found, *c.path) << c.target;
    } else {
      // An accepted path would have no error to compare, so this has to stop the test first.
      ASSERT_FALSE(found.has_value()) << c.target;
      EXPECT_EQ(found.error(), refusal(c.target));
    }
  }
}

}  // namespace
