// Finding the directives that take part for a finding, and marking the names that silence it.
#include "zarvek-core/suppress/directive_index.hpp"

#include <functional>

namespace zarvek_core {

std::size_t DirectiveIndex::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::string_view>{}(key.rule);
  hash = hash * 1099511628211u ^ std::hash<std::uint64_t>{}(key.line);
  return hash * 1099511628211u ^ static_cast<std::size_t>(key.place);
}

DirectiveIndex::DirectiveIndex(std::vector<SuppressionDirective>& directives) {
  for (SuppressionDirective& directive : directives) {
    for (DirectiveRule& rule : directive.rules) {
      if (!rule.canonical) continue;
      const std::string_view id = *rule.canonical;
      if (directive.file_level) {
        names_[Key{Place::File, 0, id}].names.push_back(&rule);
      } else if (directive.kind == DirectiveKind::NorvelIgnore) {
        names_[Key{Place::NorvelLine, directive.line, id}].names.push_back(&rule);
        if (directive.own_line) names_[Key{Place::NorvelAbove, directive.line + 1, id}].names.push_back(&rule);
      } else {
        names_[Key{Place::Line, directive.line, id}].names.push_back(&rule);
      }
    }
  }
}

bool DirectiveIndex::take(Place place, std::uint64_t line, std::string_view rule) {
  const auto found = names_.find(Key{place, line, rule});
  if (found == names_.end()) return false;
  // names once marked stay marked: the later findings of the same place and rule only ask
  if (!found->second.marked) {
    for (DirectiveRule* name : found->second.names) name->used = true;
    found->second.marked = true;
  }
  return true;
}

bool directive_matches(DirectiveIndex& directives, const Diagnostic& finding, bool line_rule, std::uint64_t line_a,
                       std::uint64_t line_b) {
  using Place = DirectiveIndex::Place;
  // every place is visited, so that one finding marks the names of all the directives it meets
  bool suppressed = directives.take(Place::File, 0, finding.rule);
  if (!line_rule) return suppressed;
  suppressed = directives.take(Place::Line, line_a, finding.rule) || suppressed;
  suppressed = directives.take(Place::NorvelLine, finding.line, finding.rule) || suppressed;
  if (line_b != finding.line) suppressed = directives.take(Place::NorvelLine, line_b, finding.rule) || suppressed;
  return directives.take(Place::NorvelAbove, finding.line, finding.rule) || suppressed;
}

}  // namespace zarvek_core
