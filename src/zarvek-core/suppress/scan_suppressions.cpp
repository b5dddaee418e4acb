// The suppression scan of one document.
#include "zarvek-core/suppress/scan_suppressions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/text/utf8.hpp"
#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-core/suppress/directive_index.hpp"

namespace zarvek_core {

namespace {

// Drops the findings that a document's directives suppress, then adds findings about the
// directives themselves. The steps depend on their order: names and lines are resolved before the
// index is built, testing the findings marks names as used, and unused names are judged only after
// that. The findings made here go through the same test, so a directive can silence them too.
constexpr std::string_view kUnused = "unused-suppression";
constexpr std::string_view kInvalid = "invalid-suppression";

std::uint64_t line_of(const Document& document, std::uint64_t offset) {
  return document.line_index().line_of(static_cast<std::size_t>(offset));
}

// Only a comment opener stands between the start of the directive's `line` and the directive.
bool stands_on_own_line(const Document& document, std::string_view text, std::uint64_t line, std::size_t start) {
  // Lines count from 1 and the table of line starts from 0.
  const std::size_t line_start = document.line_index().line_starts()[line - 1];
  const std::string_view prefix = platform::trim_white_space(text.substr(line_start, start - line_start));
  // Indentation is trimmed away, but the opener must be there: a directive on a later line of a
  // block comment, with nothing or a "*" before it, does not stand on its own line in this sense.
  return prefix == "#" || prefix == "//" || prefix == "///" || prefix == "/*" || prefix == "<!--";
}

// The lines against which a finding is tested, and whether it is tested with the line rule.
class FindingTest {
 public:
  // Keeps references only, so the document and the strings must outlive the test.
  FindingTest(const Document& document, const std::vector<ByteRange>& strings)
      : document_(document), strings_(strings) {}

  // Besides answering, this marks the matching names as used through directive_matches, so
  // add_unused_findings depends on the calls made before it.
  bool suppressed(DirectiveIndex& directives, const Diagnostic& finding) const {
    // With the line rule off the two lines play no part, hence the zeros.
    if (finding.file_level) return directive_matches(directives, finding, false, 0, 0);
    std::uint64_t line_a = finding.line;
    // A finding inside a string that spans lines is silenced after the string's last line.
    const auto after =
        std::upper_bound(strings_.begin(), strings_.end(), finding.start,
                         [](std::uint64_t start, const ByteRange& range) { return start < range.start; });
    // The search gives the first string that starts after the finding, so only the one before it
    // can hold the finding; this needs the strings sorted and apart. With strings at 10 to 50 and
    // 80 to 120, a finding at 30 lies in the first, while one at 60 lies in none and keeps its own
    // line.
    if (after != strings_.begin() && finding.start < std::prev(after)->end) {
      // The end is exclusive and may already be on the next line, so the last byte inside is asked
      // for.
      line_a = line_of(document_, std::prev(after)->end - 1);
    }
    // An empty finding has no last byte, and at offset 0 the subtraction would wrap round, so its
    // own line is used.
    const std::uint64_t line_b = finding.end > finding.start ? line_of(document_, finding.end - 1) : finding.line;
    return directive_matches(directives, finding, true, line_a, line_b);
  }

 private:
  const Document& document_;
  const std::vector<ByteRange>& strings_;
};

// Must run before the directives are indexed, since the index is built from the ids, lines and
// own-line marks set here.
void resolve(const SuppressionContext& context, const Document& document, std::string_view text,
             std::vector<SuppressionDirective>& directives) {
  for (SuppressionDirective& directive : directives) {
    for (DirectiveRule& rule : directive.rules) {
      if (const auto name = context.names.find(rule.text); name != context.names.end()) {
        rule.canonical = name->second;
      } else {
        // Asked only for names that resolve to no rule, so a name is not both canonical and
        // external. The callback may be unset, which makes no name external.
        rule.external = context.is_external && context.is_external(rule.text);
      }
      rule.used = false;
    }
    // Set first, because the own-line check looks up the start of this line.
    directive.line = line_of(document, directive.start);
    directive.own_line = stands_on_own_line(document, text, directive.line, directive.start);
  }
}

// Reports unknown names, then malformed directives, then misused judgment rules. The caller must
// have checked that the severity is set, as it is dereferenced at once.
void add_invalid_findings(const SuppressionContext& context, const Document& document,
                          const std::vector<SuppressionDirective>& directives,
                          const std::vector<MalformedDirective>& malformed, std::vector<Diagnostic>& made) {
  const DiagnosticSeverity severity = *context.invalid_severity;
  for (const SuppressionDirective& directive : directives) {
    // Unknown names in a norvel-ignore list are not reported.
    if (directive.kind == DirectiveKind::NorvelIgnore) continue;
    for (const DirectiveRule& rule : directive.rules) {
      if (rule.canonical || rule.external) continue;
      made.push_back(suppression_diagnostic(document, kInvalid, severity, rule.start, rule.end,
                                            fmt::format("Unknown rule `{}` in a suppression", rule.text)));
    }
  }
  for (const MalformedDirective& problem : malformed) {
    made.push_back(suppression_diagnostic(document, kInvalid, severity, problem.start, problem.end, problem.message()));
  }
  for (const SuppressionDirective& directive : directives) {
    for (JudgmentProblem& problem : judgment_suppression_problems(context, directive)) {
      // The problem's name points into the directive's rules, which must still be in place here.
      made.push_back(suppression_diagnostic(document, kInvalid, severity, problem.name->start, problem.name->end,
                                            std::move(problem.message)));
    }
  }
}

// Makes at most one finding per directive, listing the names that suppressed nothing. It relies on
// the used marks, so the document's own findings must have been tested already, and on
// unused_severity being set.
void add_unused_findings(const SuppressionContext& context, const Document& document, const RuleRan& rule_ran,
                         const platform::TextSet& whole_file_rules, const std::vector<SuppressionDirective>& directives,
                         std::vector<Diagnostic>& made) {
  for (const SuppressionDirective& directive : directives) {
    if (directive.kind == DirectiveKind::NorvelIgnore) continue;
    std::vector<std::string_view> unused, not_enabled, whole_file;
    for (const DirectiveRule& rule : directive.rules) {
      // Names without a rule are left to add_invalid_findings.
      if (!rule.canonical || rule.used) continue;
      const std::string& id = *rule.canonical;
      // Findings of the two rules made here are tested only after this function has run, so their
      // names may look unused too early. Judgment and extension rules are left out as well.
      if (id == kUnused || id == kInvalid || context.judgment_rules.contains(id) ||
          context.extension_rules.contains(id)) {
        continue;
      }
      switch (rule_ran(id)) {
        case RuleRun::Ran:
          unused.push_back(rule.text);
          // The name goes into both lists: it is unused, and the rule has a file-level finding
          // left that a line directive cannot reach, which earns the hint added below.
          if (!directive.file_level && whole_file_rules.contains(id)) whole_file.push_back(rule.text);
          break;
        case RuleRun::NotRun: not_enabled.push_back(rule.text); break;
        // When it is unknown whether the rule ran, nothing is claimed about the name.
        case RuleRun::Unknown: break;
      }
    }
    if (unused.empty() && not_enabled.empty()) continue;
    std::vector<std::string> parts;
    if (!unused.empty()) parts.push_back("unused: " + join_backquoted(unused));
    if (!not_enabled.empty()) parts.push_back("non-enabled: " + join_backquoted(not_enabled));
    // With a and b unused and c not enabled, the brackets hold "unused: a, b; non-enabled: c",
    // each name in backquotes.
    std::string message = fmt::format("Unused suppression ({})", fmt::join(parts, "; "));
    if (!whole_file.empty()) {
      message += fmt::format("; {} reports on the whole file, use `ignore-file`", join_backquoted(whole_file));
    }
    made.push_back(suppression_diagnostic(document, kUnused, *context.unused_severity, directive.start, directive.end,
                                          std::move(message)));
  }
}

}  // namespace

// Gives at most one problem per name: a line directive is told to become file-level even if it has
// a reason, and the reason is asked for only once it is file-level. The results point into the
// directive's rules, so it must outlive them and its rules must stay put.
std::vector<JudgmentProblem> judgment_suppression_problems(const SuppressionContext& context,
                                                           const SuppressionDirective& directive) {
  std::vector<JudgmentProblem> problems;
  if (directive.kind == DirectiveKind::NorvelIgnore) return problems;
  for (const DirectiveRule& rule : directive.rules) {
    if (!rule.canonical || !context.judgment_rules.contains(*rule.canonical)) continue;
    if (!directive.file_level) {
      problems.push_back({&rule, fmt::format("`{}` is a judgment rule: suppress it for the whole file with "
                                             "`zarvek: ignore-file[{}] -- <reason>`",
                                             rule.text, *rule.canonical)});
    } else if (!directive.has_reason) {
      problems.push_back(
          {&rule, fmt::format("A suppression of the judgment rule `{}` needs a reason after `--`", rule.text)});
    }
  }
  return problems;
}

// The end position is that of the exclusive end offset, one past the last byte. The finding is not
// file-level, so line directives can silence it.
Diagnostic suppression_diagnostic(const Document& document, std::string_view rule, DiagnosticSeverity severity,
                                  std::size_t start, std::size_t end, std::string message) {
  Diagnostic finding;
  finding.path = std::string(document.path());
  finding.rule = std::string(rule);
  finding.severity = severity;
  finding.start = start;
  finding.end = end;
  const platform::SourcePosition from = document.position_of_offset(start);
  const platform::SourcePosition to = document.position_of_offset(end);
  finding.line = from.line;
  finding.column = from.column;
  finding.end_line = to.line;
  finding.end_column = to.column;
  finding.file_level = false;
  finding.message = std::move(message);
  return finding;
}

std::string join_backquoted(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

void scan_suppressions(const SuppressionContext& context, const Document& document, const RuleRan& rule_ran,
                       std::vector<Diagnostic>& findings, bool report, const KnownParse& known,
                       CommentParse* comment_parse) {
  // Cleared before the early returns, so a caller does not read the counts of an earlier scan.
  if (comment_parse != nullptr) *comment_parse = CommentParse{};
  const std::optional<CommentStyle> style = comment_style_of_path(document.path());
  if (!style) return;
  if (!document.text()) return;
  const std::string_view text = document.text()->str();
  // Checked before the comments are read, which may take a parse; without a marker the findings
  // stay as they are.
  if (!has_suppression_marker(context, text)) return;

  const bool python = document.path().ends_with(".py") || document.path().ends_with(".pyi");
  // The temporary marker set lives until the end of this full expression, so the span of its texts
  // stays valid during the call; it must not be stored beyond it.
  const CommentSpans spans = *style == CommentStyle::Slash
                                 ? slash_file_comment_spans(document.path(), *document.text(), known,
                                                            DirectiveMarkers(python, context).texts(), comment_parse)
                                 : comment_spans(text, *style);
  std::vector<SuppressionDirective> directives;
  std::vector<MalformedDirective> malformed;
  for (const ByteRange& comment : spans.comments) {
    if (comment.start == comment.end) continue;
    for (ParsedDirective& parsed : directives_of_comment(text, comment, python, context)) {
      if (auto* directive = std::get_if<SuppressionDirective>(&parsed)) {
        directives.push_back(std::move(*directive));
      } else {
        malformed.push_back(std::move(std::get<MalformedDirective>(parsed)));
      }
    }
  }
  // A marker was in the text but gave no directive or problem, so the findings stay untouched.
  if (directives.empty() && malformed.empty()) return;
  resolve(context, document, text, directives);

  const FindingTest test(document, spans.strings);
  // The index points into the directives, so from here on the vector and its rules must not grow
  // or move.
  DirectiveIndex index(directives);
  std::vector<Diagnostic> kept;
  kept.reserve(findings.size());
  platform::TextSet whole_file_rules;
  for (Diagnostic& finding : findings) {
    if (test.suppressed(index, finding)) continue;
    // Only file-level findings that survive are noted, as these are the ones a line directive
    // failed to silence.
    if (finding.file_level) whole_file_rules.insert(finding.rule);
    kept.push_back(std::move(finding));
  }

  // Collected apart from the kept findings, since they are tested only once all of them are made.
  // With report off, the scan just filters.
  std::vector<Diagnostic> made;
  if (report && context.invalid_severity) add_invalid_findings(context, document, directives, malformed, made);
  if (report && context.unused_severity) {
    add_unused_findings(context, document, rule_ran, whole_file_rules, directives, made);
  }
  for (Diagnostic& finding : made) {
    if (!test.suppressed(index, finding)) kept.push_back(std::move(finding));
  }
  // Replaces the list at the end, as the kept entries were moved out of it; survivors keep their
  // order and new findings follow them.
  findings = std::move(kept);
}

}  // namespace zarvek_core
