// Applying a file's suppression comments to its findings: the directives are read and
// resolved against the run's rule names, the findings they silence are dropped, and, when
// asked, "invalid-suppression" and "unused-suppression" findings are made for unknown names,
// malformed directives, judgment rules silenced the wrong way and directives that silenced
// nothing (those findings can themselves be silenced). Never fails.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/suppress/directives.hpp"
#include "zarvek-core/suppress/grammar_comments.hpp"
#include "zarvek-core/suppress/suppression_context.hpp"

namespace zarvek_core {

// What became of a rule on the document, for the report of directives that silenced nothing.
enum class RuleRun {
  Ran,     // it ran: a directive naming it that silenced nothing is unused
  NotRun,  // it does not run there: such a directive names a rule that is not enabled
  // it was to run but could not (the file's structural scan stopped): whether a directive naming
  // it would silence anything is not known, so the directive is not reported
  Unknown,
};

// What became of a rule (by canonical id) on the document: only asked when reporting.
using RuleRan = std::function<RuleRun(std::string_view rule)>;

// Filters `findings` in place (their order kept) and, with `report`, appends the problems of
// the file's directives that are not themselves suppressed. In a file of the slash style that
// holds a marker, the comments are the grammar's (grammar_comments.hpp): `known` hands over
// what the caller knows of the whole parse, so that a file is not parsed twice, and what the
// grammar parsed for them is set in `comment_parse` when it is given.
void scan_suppressions(const SuppressionContext& context, const Document& document, const RuleRan& rule_ran,
                       std::vector<Diagnostic>& findings, bool report, const KnownParse& known = {},
                       CommentParse* comment_parse = nullptr);

struct JudgmentProblem {
  const DirectiveRule* name;
  std::string message;
};

// How one directive silences judgment rules the wrong way: on one line instead of the whole
// file, or for the whole file without a reason. Names in "norvel-ignore" comments never count.
std::vector<JudgmentProblem> judgment_suppression_problems(const SuppressionContext& context,
                                                           const SuppressionDirective& directive);

// A finding of a suppression pseudo-rule over [start, end) of the document.
Diagnostic suppression_diagnostic(const Document& document, std::string_view rule, DiagnosticSeverity severity,
                                  std::size_t start, std::size_t end, std::string message);

// The names, each between backquotes, joined by ", ".
std::string join_backquoted(const std::vector<std::string_view>& names);

}  // namespace zarvek_core
