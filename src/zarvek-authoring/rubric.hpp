// The rubric of the outside judge: the judgment rules a project runs, each with its directive,
// the line of the agents file that lists it, the globs of the files it covers, when it is judged
// and its question; its JSON form, and the test whether a rubric file already says the same.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-authoring/rules_args.hpp"
#include "zarvek-catalog/implementation.hpp"
#include "zarvek-catalog/rule.hpp"

namespace zarvek_authoring {

struct RubricSource {
  std::string path;
};

struct RuleSource {
  std::string path;
  std::optional<std::uint64_t> line;  // 1-based; the key is left out when absent
};

// Borrows the id and the implementation from the catalog, which outlives the rubric.
struct RubricRule {
  RuleSource source;
  std::string text;
  std::vector<std::string> scope;
  std::string_view id;
  std::string check = "model";
  const zarvek_catalog::Implementation* implementation = nullptr;  // the judgment one, with its question
  zarvek_catalog::When when = zarvek_catalog::When::Edit;
};

struct Rubric {
  std::uint32_t version = 1;
  std::string compiled_at;
  std::string compiled_by;
  bool manual = true;
  std::vector<RubricSource> sources;
  std::vector<RubricRule> rules;
};

// The document: indented by two spaces, keys in the judge's order, one line feed at the end.
std::string write_rubric_json(const Rubric& rubric);

// "{year:04}-{month:02}-{day:02}T{hour:02}:{minute:02}:{second:02}Z" of whole seconds since
// 1970-01-01T00:00:00Z, in the proleptic Gregorian calendar.
std::string compiled_at_text(std::uint64_t seconds);

// The number of the first line of `agents_text` that begins with "- {code} `{id}`:" (lines end
// at "\n", one "\r" before it dropped); none when no line does.
std::optional<std::uint64_t> rubric_rule_line(std::string_view agents_text, const zarvek_catalog::Rule& rule);

// Whether the text of an existing rubric file holds the same sources and rules as `rubric`:
// compared as JSON values, the "sha" of its sources and an "active" status of its rules left
// out. A text that is not one JSON value differs.
bool rubric_is_up_to_date(std::string_view existing, const Rubric& rubric);

// `rules export --format tolgo`: compiles the rubric of the project and writes it to `--output`
// (".tolgo/rubric.json" by default) only when its sources or rules differ from the file there;
// with `--check`, a difference is an error and nothing is written.
std::expected<void, platform::ChainedError> export_rubric(const ExportArgs& args);

}  // namespace zarvek_authoring
