// The judge's rubric: scope globs, the compilation time, the line of a rule in the agents file,
// the JSON form and the up-to-date test.
#include "zarvek-authoring/rubric.hpp"

#include <gtest/gtest.h>

#include "zarvek-authoring/rubric_scope.hpp"

namespace {

using namespace zarvek_authoring;
using zarvek_catalog::Implementation;
using zarvek_catalog::ImplementationKind;
using zarvek_catalog::Question;
using zarvek_catalog::Rule;

// Builds a rule with one implementation, a judgment that runs per turn and asks a boolean
// question, so that a test varies nothing but the languages. The id and the code are spelled out
// again in the expected rule lines, JSON and up-to-date texts below, so a change here has to be
// made there too.
Rule rule_of_languages(std::vector<std::string> languages) {
  Rule rule;
  rule.id = "team/flat";
  rule.code = "TEAMLAY001";
  Implementation judgment;
  judgment.kind = ImplementationKind::Judgment;
  judgment.languages = std::move(languages);
  judgment.when = zarvek_catalog::When::Turn;
  judgment.question = Question{Question::Boolean{"Flat?", std::nullopt}};
  rule.implementations.push_back(std::move(judgment));
  return rule;
}

TEST(RubricScope, FoldsFoldersWhereEveryFileApplies) {
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    std::vector<std::string> files;
    std::set<std::string> applicable;
    std::vector<std::string> scope;
  };
  // In the first case `src/c.py` is a file but not applicable, so neither the root nor `src` can
  // fold: `a.py` and `src/b.py` are listed by name, while `src/d`, whose one candidate applies,
  // becomes globs. A fold names each extension of the language, present or not: `src/d` holds no
  // `.pyi` file and still gets that glob.
  const std::vector<Case> cases = {
      {"a folder with one silenced file lists its direct files and descends",
       {"python"},
       {"a.py", "src/b.py", "src/c.py", "src/d/e.py"},
       {"a.py", "src/b.py", "src/d/e.py"},
       {"a.py", "src/b.py", "src/d/**/*.py", "src/d/**/*.pyi"}},
      {"every file applies: one glob per extension at the root",
       {"python"},
       {"a.py", "src/b.pyi", "README.md"},
       {"a.py", "src/b.pyi"},
       {"**/*.py", "**/*.pyi"}},
      {"a rule of every language covering everything is one glob",
       {"*"},
       {"a.py", "b/c.txt"},
       {"a.py", "b/c.txt"},
       {"**"}},
      {"files of other languages are no candidates",
       {"typescript"},
       {"a.ts", "b.py", "web/c.tsx"},
       {"web/c.tsx"},
       {"web/**/*.ts", "web/**/*.tsx", "web/**/*.mts", "web/**/*.cts"}},
      {"a language outside the table has no candidates", {"rust"}, {"a.rs", "b.py"}, {"a.rs"}, {}},
      {"nothing applies: empty", {"python"}, {"a.py"}, {}, {}},
      {"a folder name that is a prefix of another stays apart",
       {"python"},
       {"ab.py", "a/x.py", "a/y.py", "ab/z.py"},
       {"a/x.py", "ab/z.py"},
       {"a/x.py", "ab/**/*.py", "ab/**/*.pyi"}},
  };
  for (const auto& c : cases) {
    // Vectors are compared, so the order of the scope counts as well as its entries.
    EXPECT_EQ(rubric_rule_scope(rule_of_languages(c.languages), c.files, c.applicable), c.scope) << c.name;
  }
}

TEST(RubricTime, CivilDatesOfTheClock) {
  // 951782400 seconds are 11016 whole days: 10957 up to 2000-01-01, then 31 and 28, which lands on
  // the leap day of a century year. The next value is the last second of a year, and the last one
  // needs a year of five digits.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1798761599, "2026-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(compiled_at_text(seconds), text) << seconds;
}

TEST(RubricLine, FirstLineThatBeginsWithTheRule) {
  const Rule rule = rule_of_languages({"python"});
  EXPECT_EQ(rubric_rule_line("x\r\n- TEAMLAY001 `team/flat`: a\r\n- TEAMLAY001 `team/flat`: b", rule), 2u);
  EXPECT_EQ(rubric_rule_line("one\ntwo\n- TEAMLAY001 `team/flat`:", rule), 3u);
  // The match starts at the first column and includes the colon, so neither an indented item nor
  // one without a colon counts.
  EXPECT_EQ(rubric_rule_line(" - TEAMLAY001 `team/flat`: indented\n- TEAMLAY001 `team/flat` no colon\n", rule),
            std::nullopt);
  EXPECT_EQ(rubric_rule_line("", rule), std::nullopt);
}

Rubric one_rule_rubric(const Rule& rule) {
  Rubric rubric;
  rubric.compiled_at = "2026-01-02T03:04:05Z";
  rubric.compiled_by = "zarvek 0.11.0";
  rubric.sources.push_back({"AGENTS.md"});
  RubricRule entry;
  entry.source = {"AGENTS.md", 7};
  entry.text = "Keep it flat.";
  entry.scope = {"src/**/*.py"};
  entry.id = rule.id;
  // The rubric borrows this pointer from the rule, so the rule must outlive the rubric and its
  // implementations must not be reallocated meanwhile. The tests therefore keep the rule in a
  // local variable declared before the rubric.
  entry.implementation = &rule.implementations.front();
  entry.when = zarvek_catalog::When::Turn;
  rubric.rules.push_back(std::move(entry));
  return rubric;
}

TEST(RubricJson, KeysInTheJudgesOrder) {
  const Rule rule = rule_of_languages({"python"});
  // The comparison is of the whole text: key order, two-space indent and the final newline. A
  // judgment is written as a check of type `model`, and the absent second value of the question
  // leaves no key behind.
  EXPECT_EQ(write_rubric_json(one_rule_rubric(rule)),
            R"({
  "version": 1,
  "compiledAt": "2026-01-02T03:04:05Z",
  "compiledBy": "zarvek 0.11.0",
  "manual": true,
  "sources": [
    {
      "path": "AGENTS.md"
    }
  ],
  "rules": [
    {
      "id": "team/flat",
      "text": "Keep it flat.",
      "source": {
        "path": "AGENTS.md",
        "line": 7
      },
      "scope": [
        "src/**/*.py"
      ],
      "when": "turn",
      "check": {
        "type": "model",
        "question": {
          "type": "boolean",
          "instructions": "Flat?"
        }
      }
    }
  ]
}
)");
}

TEST(RubricUpToDate, ComparesSourcesAndRulesAsValues) {
  const Rule rule = rule_of_languages({"python"});
  const Rubric rubric = one_rule_rubric(rule);
  // The keys are in another order than the writer's, and the rule object is left open, so that
  // each case can append a key of its own before closing it with `}]}`.
  const std::string rules =
      R"("rules":[{"check":{"question":{"instructions":"Flat?","type":"boolean"},"type":"model"},"when":"turn",)"
      R"("scope":["src/**/*.py"],"source":{"line":7,"path":"AGENTS.md"},"text":"Keep it flat.","id":"team/flat")";
  // Differences in the version, the time and extra keys of a source are ignored, and a status of
  // `active` equals none at all. Any other status, an unknown key in a rule, text after the
  // document, missing rules or a root that is no object makes the rubric out of date.
  const std::vector<std::pair<std::string, bool>> cases = {
      {write_rubric_json(rubric), true},
      {R"({"version":9,"compiledAt":"other","sources":[{"path":"AGENTS.md","sha":"ab"}],)" + rules + "}]}\n\t ", true},
      {R"({"sources":[{"path":"AGENTS.md"}],)" + rules + R"(,"status":"active"}]})", true},
      {R"({"sources":[{"path":"AGENTS.md"}],)" + rules + R"(,"status":"retired"}]})", false},
      {R"({"sources":[{"path":"AGENTS.md"}],)" + rules + R"(,"extra":1}]})", false},
      {R"({"sources":[{"path":"AGENTS.md"}],)" + rules + "}]} x", false},
      {R"({"sources":[{"path":"AGENTS.md"}]})", false},
      {"[]", false},
      {"", false},
  };
  for (const auto& [text, same] : cases) EXPECT_EQ(rubric_is_up_to_date(text, rubric), same) << text;

  Rubric line_as_float = rubric;
  // The position found in `rules` is valid in the temporary copy because both hold the same text.
  // The 8 characters `"line":7` become `"line":7.0`, an equal number of another JSON type, which
  // does not count as the same value.
  const std::string with_float = R"({"sources":[{"path":"AGENTS.md"}],)" +
                                 std::string(rules).replace(rules.find("\"line\":7"), 8, "\"line\":7.0") + "}]}";
  EXPECT_FALSE(rubric_is_up_to_date(with_float, line_as_float));
}

}  // namespace
