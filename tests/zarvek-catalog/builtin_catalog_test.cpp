// The built-in catalog as the program loads it: families, rules in code order, history,
// counts, options, ignores and the one catalog prefilter; and the same catalog read from disk.
#include "zarvek-catalog/builtin_catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "zarvek-catalog/catalog_dir.hpp"
#include "zarvek-catalog/catalog_loading.hpp"
#include "zarvek-catalog/history.hpp"
#include "zarvek-catalog/readme.hpp"

#include "support/builtin_catalog.hpp"

namespace {

using namespace zarvek_catalog;

using test_support::builtin;

// Finds a rule by slug or by code and returns a reference into the shared catalog. ASSERT macros
// need a function that returns void, so a missing name is recorded with ADD_FAILURE and an empty
// rule is returned: the calling test fails but goes on without a null pointer.
const Rule& rule(std::string_view name) {
  const Rule* found = rule_by_name(builtin(), name);
  if (found == nullptr) {
    ADD_FAILURE() << "no rule " << name;
    // Static, because the caller receives a reference that has to stay valid after this function
    // returns.
    static const Rule none;
    return none;
  }
  return *found;
}

TEST(BuiltinCatalog, LoadsWithoutIssues) {
  // Loads the catalog directly instead of through the shared `builtin()`, so that a load error is
  // shown with its text. The assertion has to come before the first use of `loaded->`.
  const auto loaded = builtin_catalog();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_EQ(loaded->families.size(), 14u);
  EXPECT_EQ(loaded->rules.size(), 26u);
  EXPECT_EQ(loaded->events.size(), 26u);
}

// The order is that of the code as text, not of family and number apart: digits sort before
// letters, so `ZV004` comes before `ZVARCH001`, and `ZVARCH005` before `ZVDM002`. A new rule has
// to be entered at its place in this list.
TEST(BuiltinCatalog, RulesAreOrderedByCode) {
  std::vector<std::string> codes;
  for (const Rule& r : builtin().rules) codes.push_back(r.code);
  const std::vector<std::string> expected = {
      "ZV001",      "ZV002",      "ZV003",      "ZV004",      "ZVARCH001",  "ZVARCH002", "ZVARCH003",
      "ZVARCH004",  "ZVARCH005",  "ZVDM002",    "ZVDM003",    "ZVDM004",    "ZVDM005",   "ZVFAST001",
      "ZVFAST002",  "ZVFAST003",  "ZVFAST004",  "ZVLOG001",   "ZVLOG002",   "ZVPROC001", "ZVSTRUC001",
      "ZVSTRUC002", "ZVSTRUC003", "ZVSTRUC004", "ZVSTRUC005", "ZVSTRUC006",
  };
  EXPECT_EQ(codes, expected);
}

TEST(BuiltinCatalog, FamiliesAndNames) {
  std::vector<std::string> names;
  for (const Family& family : builtin().families) {
    names.push_back(family.name);
    EXPECT_EQ(family.catalog_code, "ZV");
    EXPECT_FALSE(family.catalog || family.extends) << family.name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"architecture", "asr", "data-models", "docker", "edge", "fastapi", "kubernetes",
                                      "llm", "logging", "nextjs", "prefect", "process", "structure", "testing"}));
  // Families are in order of name, so index 12 is `structure`. A family added before it in the
  // alphabet moves this index.
  EXPECT_EQ(builtin().families[12].code, "STRUC");
  EXPECT_EQ(rule("ZV001").id, "io-error");
  EXPECT_EQ(rule("ZVSTRUC001").id, "file-size-guard");
  // A family prefix is not a name of a rule: the lookup takes a whole code or a slug.
  EXPECT_EQ(rule_by_name(builtin(), "ZVSTRUC"), nullptr);
  EXPECT_FALSE(rule("io-error").family.has_value());
  EXPECT_EQ(rule("no-utils").family, "structure");
  for (const Rule& r : builtin().rules) EXPECT_FALSE(r.catalog.has_value()) << r.id;
}

TEST(BuiltinCatalog, Counts) {
  // Both iterators come from separate calls of `builtin()`, which works because each call refers
  // to the same catalog object.
  const auto count = [](auto predicate) {
    return std::count_if(builtin().rules.begin(), builtin().rules.end(), predicate);
  };
  // Makes a predicate for one kind. It counts rules, not implementations, so a rule with two
  // documents of the same kind counts once.
  const auto has_kind = [](ImplementationKind kind) {
    return [kind](const Rule& r) {
      return std::any_of(r.implementations.begin(), r.implementations.end(),
                         [kind](const Implementation& i) { return i.kind == kind; });
    };
  };
  // The 19 enabled rules and the 7 in preview make up all 26, and the third count shows that no
  // rule is in both groups. A rule that leaves preview therefore changes the first two numbers
  // together.
  EXPECT_EQ(count([](const Rule& r) { return r.default_enabled; }), 19);
  EXPECT_EQ(count([](const Rule& r) { return r.status == Status::Preview; }), 7);
  EXPECT_EQ(count([](const Rule& r) { return r.status == Status::Preview && r.default_enabled; }), 0);
  EXPECT_EQ(count(has_kind(ImplementationKind::Native)), 9);
  // 9, 16 and 1 add up to the 26 rules, while the documents counted below are 17: `log-no-print`
  // has one for Python and one for TypeScript.
  EXPECT_EQ(count(has_kind(ImplementationKind::Norvel)), 16);
  EXPECT_EQ(count(has_kind(ImplementationKind::External)), 1);
  std::size_t documents = 0;
  for (const Rule& r : builtin().rules) {
    for (const auto& i : r.implementations) {
      if (i.kind == ImplementationKind::Norvel) {
        ++documents;
        // Stops the test before the text is dereferenced on the next line.
        ASSERT_TRUE(i.file_text.has_value()) << r.id;
        EXPECT_NE(i.file_text->find("id: " + r.id), std::string::npos) << r.id;
      }
    }
  }
  EXPECT_EQ(documents, 17u);
}

TEST(BuiltinCatalog, FileSizeGuardOptionsAndIgnores) {
  const Rule& guard = rule("file-size-guard");
  ASSERT_EQ(guard.options.size(), 2u);
  // The size was asserted first, so `begin()` refers to an entry. The options are ordered by name,
  // which puts `max` before `warn`.
  const OptionSpec& max = guard.options.begin()->second;
  EXPECT_EQ(guard.options.begin()->first, "max");  // by name
  EXPECT_EQ(max.type, OptionType::Int);
  EXPECT_EQ(*max.default_value.as_integer(), 700);
  EXPECT_EQ(max.min, 1);
  const OptionSpec& warn = guard.options.at("warn");
  EXPECT_EQ(*warn.default_value.as_integer(), 400);
  EXPECT_EQ(warn.min, 1);
  // The patterns are compared in order, so moving one within the rule's list fails here too.
  EXPECT_EQ(guard.ignores, (std::vector<std::string>{"*.lock", "package-lock.json", "pnpm-lock.yaml", "yarn.lock",
                                                     "npm-shrinkwrap.json", "*.snap", "*.ambr", "*.pysnap", "*.po",
                                                     "*.pot", "*.min.js", "*.min.css", "*.map", "*.svg", "*.rst",
                                                     "*.md", "*.mdx", "**/fixtures/**/*.json"}));
}

TEST(BuiltinCatalog, PrefilterIsByteExact) {
  // The pattern takes `return`, then any run of whitespace, the listed punctuation or characters
  // that are neither ASCII nor able to start an identifier, then `{`. So `return {` matches and
  // `return x{` does not, as `x` is in neither class. The raw string keeps each backslash as the
  // catalog holds it.
  EXPECT_EQ(rule("no-dict-literal-return").prefilter,
            std::string(R"(return(?:[\s\\$?!`]|[^\x00-\x7F\p{XID_Start}])*\{)"));
  for (const Rule& r : builtin().rules) {
    if (r.id != "no-dict-literal-return") {
      EXPECT_FALSE(r.prefilter.has_value()) << r.id;
    }
  }
}

TEST(BuiltinCatalog, ExternalRuleAndItsFragment) {
  const Rule& complexity = rule("cognitive-complexity");
  // An external rule is run by another tool, so it carries no scope, needs or occasions of its
  // own; the configuration it requires is in its implementation.
  EXPECT_FALSE(complexity.scope || complexity.needs || complexity.run_on);
  ASSERT_EQ(complexity.implementations.size(), 1u);
  const Implementation& external = complexity.implementations[0];
  EXPECT_EQ(external.tool, "complexipy");
  EXPECT_EQ(external.config, "config/prek.toml");
  EXPECT_EQ(external.file_text, "[[repos]]\n[[repos.hooks]]\nid = \"complexipy\"\n");
}

TEST(BuiltinCatalog, HistoryVersions) {
  // Each comparison below adds 0 or 1. The totals 8, 10 and 8 cover all 26 rules, so a rule added
  // in any other version makes the sums fall short of the catalog.
  std::size_t first = 0, second = 0, third = 0;
  for (const Rule& r : builtin().rules) {
    const HistoryVersions versions = rule_history_versions(builtin(), r);
    // The version is dereferenced in the sums below, so its absence has to end the test here.
    ASSERT_TRUE(versions.added.has_value()) << r.id;
    EXPECT_EQ(versions.added, versions.since) << r.id;
    first += *versions.added == "0.1.0";
    second += *versions.added == "0.8.0";
    third += *versions.added == "0.10.0";
  }
  EXPECT_EQ(first, 8u);
  EXPECT_EQ(second, 10u);
  EXPECT_EQ(third, 8u);
}

TEST(BuiltinCatalog, Readmes) {
  const auto titles = [](const Rule& r) {
    std::vector<std::string> out;
    for (const auto& section : readme_sections(r)) out.push_back(section.title);
    return out;
  };
  EXPECT_EQ(titles(rule("file-size-guard")),
            (std::vector<std::string>{"Directive", "Why", "Exceptions", "Do", "Don't", "Options", "Suppression"}));
  EXPECT_EQ(titles(rule("cognitive-complexity")),
            (std::vector<std::string>{"Directive", "Why", "Tool", "Configuration", "Do", "Don't", "Suppression"}));
  EXPECT_EQ(titles(rule("io-error")), (std::vector<std::string>{"Directive", "Why", "Suppression"}));

  const std::string arch = directive_text(rule("arch-database-package"));
  std::vector<std::string> paragraphs;
  // Splits the text at blank lines. For `a\n\nb` the first round finds 1, stores `a` and moves to
  // 3; the second finds nothing and stores `b`. In that last round the length is computed from
  // `npos`, which is larger than what is left, and `substr` cuts it to the end of the text.
  for (std::size_t at = 0;;) {
    const std::size_t split = arch.find("\n\n", at);
    paragraphs.push_back(arch.substr(at, split - at));
    if (split == std::string::npos) break;
    at = split + 2;
  }
  ASSERT_EQ(paragraphs.size(), 4u);
  // The whole table is one paragraph, the third, and the count asserted above makes this index
  // valid.
  EXPECT_TRUE(paragraphs[2].starts_with("| Code | Why it is misplaced |")) << paragraphs[2];
  EXPECT_EQ(directive_text(rule("io-error")),
            "A path given on the command line that does not exist, or a file given explicitly that cannot be read, "
            "is an error reported at line 1, column 1. The rest of the paths are still checked.");
  const std::string suppression = directive_text(rule("invalid-suppression"));
  // Skips the two newlines that end the first paragraph. The items of the list that follows are
  // joined by spaces into one paragraph, so the expected text has ` - A malformed` in the middle
  // of a line.
  const std::size_t second_paragraph = suppression.find("\n\n") + 2;
  EXPECT_TRUE(suppression.substr(second_paragraph)
                  .starts_with("- An unknown rule ID is reported on that ID, unless "
                               "it matches `external` in the configuration. - A "
                               "malformed directive"))
      << suppression;
}

// Loads the rule folder of the source tree and compares it with the catalog built into the
// program. A rule edited on disk without the built-in copy being renewed shows up as a difference
// here.
TEST(BuiltinCatalog, ReadFromDiskIsTheSameCatalog) {
  const auto files = read_catalog_dir(std::filesystem::path(ZARVEK_SOURCE_DIR) / "lint" / "rules");
  ASSERT_TRUE(files.has_value()) << files.error().display();
  const auto from_disk = catalog_from_files(*files);
  ASSERT_TRUE(from_disk.has_value()) << from_disk.error().display();
  // Equal sizes are asserted first because the loop reads both lists by the same index.
  ASSERT_EQ(from_disk->rules.size(), builtin().rules.size());
  for (std::size_t i = 0; i < builtin().rules.size(); ++i) {
    const Rule& a = from_disk->rules[i];
    const Rule& b = builtin().rules[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.standard, b.standard);
    EXPECT_EQ(a.summary, b.summary);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.tags, b.tags);
    EXPECT_EQ(a.ignores, b.ignores);
    EXPECT_EQ(a.prefilter, b.prefilter);
    EXPECT_EQ(a.scope, b.scope);
    EXPECT_EQ(a.needs, b.needs);
    EXPECT_EQ(a.run_on, b.run_on);
    EXPECT_EQ(a.default_enabled, b.default_enabled);
    EXPECT_EQ(a.default_severity, b.default_severity);
    EXPECT_EQ(a.options.size(), b.options.size());
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.readme, b.readme);
    EXPECT_EQ(a.implementations, b.implementations);
  }
  // The index from names to rules is compared as a whole, so the lookup by name also agrees
  // between the two catalogs.
  EXPECT_EQ(from_disk->name_index, builtin().name_index);
  ASSERT_EQ(from_disk->events.size(), builtin().events.size());
  // Events are compared pairwise, so their order has to agree as well, again behind an assertion
  // on the size.
  for (std::size_t i = 0; i < builtin().events.size(); ++i) {
    EXPECT_EQ(from_disk->events[i].version, builtin().events[i].version);
    EXPECT_EQ(from_disk->events[i].rule, builtin().events[i].rule);
  }
}

}  // namespace
