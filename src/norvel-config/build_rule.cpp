// The rule builder. Recursion follows the rule object, whose depth the YAML reader bounds.
#include "norvel-config/build_rule.hpp"

#include <utility>
#include <vector>

#include "norvel-config/kind_selector.hpp"
#include "norvel-config/referent_rule.hpp"
#include "norvel-core/meta_var.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

template <class T>
using Built = std::expected<T, RuleSerializeError>;

// Takes whichever error alternative the caller names and wraps it twice, so the result converts to
// `Built<T>` for every `T` and one helper serves builders with different return types.
std::unexpected<RuleSerializeError> fail(auto variant) {
  return std::unexpected(RuleSerializeError{std::move(variant)});
}

// The style is either plain text or an object with a context; `contextual` is dereferenced for the
// source only when `text` is null, so the code relies on those being the two forms.
Built<NorvelRule> build_pattern(const PatternStyle& style, const DeserializeEnv& env) {
  const std::string* text = std::get_if<std::string>(&style);
  const ContextualPattern* contextual = std::get_if<ContextualPattern>(&style);
  const std::string& source = text != nullptr ? *text : contextual->context;
  // Kept in a named local because the builder below receives only a view of it.
  const norvel_core::CowText substituted = norvel_core::preprocess_pattern(env.lang, source);
  std::optional<std::string_view> selector;
  if (contextual != nullptr && contextual->selector) selector = *contextual->selector;
  auto pattern = norvel_core::build_pattern_for_lang(env.lang, substituted.view(), selector);
  if (!pattern) return fail(RuleSerializeError::InvalidPattern{std::move(pattern.error())});
  // Applied after the build and only when the object names a strictness; otherwise the pattern
  // keeps the one it was built with.
  if (contextual != nullptr && contextual->strictness) pattern->set_strictness(*contextual->strictness);
  return NorvelRule{NorvelRule::Pattern{std::move(*pattern)}};
}

Built<NorvelRule> build_kind(std::string_view kind, const DeserializeEnv& env) {
  auto selector = compile_kind_selector(platform::trim_white_space(kind), env.lang);
  if (!selector) return fail(RuleSerializeError::InvalidKind{std::move(selector.error())});
  return std::move(*selector);
}

Built<NorvelRule> build_nth_child(SerializableNthChild nth, const DeserializeEnv& env) {
  // An nthChild failure is nested inside the general rule error, so callers handle a single error
  // type.
  auto nth_error = [](NthChildError error) { return fail(RuleSerializeError::NthChild{std::move(error)}); };
  if (auto* simple = std::get_if<NthChildSimple>(&nth)) {
    auto formula = parse_nth_child_formula(*simple);
    if (!formula) return nth_error(std::move(formula.error()));
    // The short form carries only a position: no `ofRule` filter, and counting is not reversed.
    return NorvelRule{NorvelRule::NthChild{*formula, nullptr, false}};
  }
  auto& complex = std::get<NthChildComplex>(nth);
  auto formula = parse_nth_child_formula(complex.position);
  if (!formula) return nth_error(std::move(formula.error()));
  std::unique_ptr<NorvelRule> of_rule;
  if (complex.of_rule) {
    auto built = build_rule(std::move(**complex.of_rule), env);
    if (!built) {
      // The inner failure is a full rule error, and rule errors can themselves contain nthChild
      // errors; the shared pointer breaks that cycle of types.
      return nth_error(
          NthChildError{NthChildError::InvalidRule{std::make_shared<RuleSerializeError>(std::move(built.error()))}});
    }
    of_rule = boxed(std::move(*built));
  }
  return NorvelRule{NorvelRule::NthChild{*formula, std::move(of_rule), complex.reverse}};
}

Built<NorvelRule> build_range(const SerializableRange& range) {
  const auto& [s, sc] = range.start;
  const auto& [e, ec] = range.end;
  // The first numbers decide unless they are equal; then the optional second ones do. Start (2, 5)
  // with end (2, 5) passes, since equality is allowed, and so does a start of 2 without a second
  // number. Start (2, 5) with end 2 and no second number fails, as does start 3 with end 2.
  const bool ok = s < e || (s == e && (!sc || (ec && *sc <= *ec)));
  if (!ok) return fail(RuleSerializeError::InvalidRange{RangeError{}});
  return NorvelRule{NorvelRule::Range{s, sc, e, ec}};
}

// Keeps the order of the list and stops at the first rule that fails, dropping those already
// built. An empty list succeeds with an empty vector.
Built<std::vector<NorvelRule>> build_list(std::vector<SerializableRule> rules, const DeserializeEnv& env) {
  std::vector<NorvelRule> built;
  built.reserve(rules.size());
  for (SerializableRule& rule : rules) {
    auto one = build_rule(std::move(rule), env);
    if (!one) return std::unexpected(std::move(one.error()));
    built.push_back(std::move(*one));
  }
  return built;
}

}  // namespace

// Without an explicit end or a stop rule, the result keeps the default mode of `StopBy`. The mode
// and the boxed rule are set together, only after the rule has been built.
Built<StopBy> build_stop_by(StopCondition stop, const DeserializeEnv& env) {
  StopBy out;
  if (std::holds_alternative<StopEnd>(stop)) out.mode = StopBy::Mode::End;
  if (auto* rule = std::get_if<Box<SerializableRule>>(&stop)) {
    auto built = build_rule(std::move(**rule), env);
    if (!built) return std::unexpected(std::move(built.error()));
    out.mode = StopBy::Mode::StopRule;
    out.rule = boxed(std::move(*built));
  }
  return out;
}

namespace {

// `inside`/`has` (with_field) and `precedes`/`follows`: stop rule, then field, then the rule.
Built<Relational> build_relation(Relation relation, bool with_field, const DeserializeEnv& env) {
  // Checked before anything is built, so a field on `precedes` or `follows` is reported ahead of
  // any error in its stop rule or inner rule.
  if (!with_field && relation.field) return fail(RuleSerializeError::FieldNotSupported{});
  auto stop = build_stop_by(std::move(relation.stop_by), env);
  if (!stop) return std::unexpected(std::move(stop.error()));
  std::optional<std::uint16_t> field;
  if (relation.field) {
    // The name is resolved to the language's numeric id here, so a field unknown to the grammar
    // fails the build rather than going unnoticed during matching.
    auto id = norvel_language::field_id_of_name(env.lang, std::string_view(*relation.field));
    if (!id) return fail(RuleSerializeError::InvalidField{id.error().name});
    field = *id;
  }
  auto rule = build_rule(std::move(relation.rule), env);
  if (!rule) return std::unexpected(std::move(rule.error()));
  return Relational{boxed(std::move(*rule)), std::move(*stop), field};
}

}  // namespace

// Reduces the regex library's error to its display text, so the rule error does not hold the
// library's own type.
std::expected<platform::regex::Regex, RegexMatcherError> compile_rule_regex(std::string_view pattern) {
  auto regex = platform::regex::Regex::compile(pattern);
  if (!regex) return std::unexpected(RegexMatcherError{regex.error().display()});
  return std::move(*regex);
}

// Each key that is present adds one part, in the fixed order below and not in the order of the
// YAML. That order also decides which error is reported when several keys are wrong, as the first
// failure returns. Nested rules come back here through the list, relation, `not` and `ofRule`
// builders, and are moved out of `rule` on the way.
Built<NorvelRule> build_rule(SerializableRule rule, const DeserializeEnv& env) {
  std::vector<NorvelRule> parts;
  parts.reserve(1);
  auto add = [&](Built<NorvelRule> built) -> Built<void> {
    if (!built) return std::unexpected(std::move(built.error()));
    parts.push_back(std::move(*built));
    return {};
  };
  // An absent relation counts as success, so callers need no presence check; `wrap` chooses which
  // alternative the built relation becomes.
  auto relational = [&](Maybe<Box<Relation>>& relation, bool with_field, auto wrap) -> Built<void> {
    if (!relation) return {};
    auto built = build_relation(std::move(**relation), with_field, env);
    if (!built) return std::unexpected(std::move(built.error()));
    parts.push_back(NorvelRule{wrap(std::move(*built))});
    return {};
  };
  // Holds the outcome of the latest step. For an absent key the `&&` skips the assignment, and the
  // old value is not read, because each error return follows a fresh failure.
  Built<void> step;
  if (rule.pattern && !(step = add(build_pattern(*rule.pattern, env)))) return std::unexpected(step.error());
  if (rule.kind && !(step = add(build_kind(*rule.kind, env)))) return std::unexpected(step.error());
  // Written out instead of going through `add`, because the compiler returns a regex error that
  // must first be wrapped as a rule error.
  if (rule.regex) {
    auto regex = compile_rule_regex(*rule.regex);
    if (!regex) return fail(RuleSerializeError::WrongRegex{std::move(regex.error())});
    parts.push_back(NorvelRule{NorvelRule::Regex{std::move(*regex)}});
  }
  if (rule.nth_child && !(step = add(build_nth_child(std::move(*rule.nth_child), env))))
    return std::unexpected(step.error());
  if (rule.range && !(step = add(build_range(*rule.range)))) return std::unexpected(step.error());
  if (rule.all) {
    auto list = build_list(std::move(*rule.all), env);
    if (!list) return std::unexpected(std::move(list.error()));
    // Added even for an empty list, so `all: []` still counts as a part in the emptiness check at
    // the end.
    parts.push_back(make_all(std::move(*list)));
  }
  if (rule.any) {
    auto list = build_list(std::move(*rule.any), env);
    if (!list) return std::unexpected(std::move(list.error()));
    parts.push_back(make_any(std::move(*list)));
  }
  if (rule.not_) {
    auto inner = build_rule(std::move(**rule.not_), env);
    if (!inner) return std::unexpected(std::move(inner.error()));
    parts.push_back(NorvelRule{NorvelRule::Not{boxed(std::move(*inner))}});
  }
  if (rule.matches && !(step = add(build_matches(std::move(*rule.matches), env)))) return std::unexpected(step.error());
  if (!(step = relational(rule.inside, true, [](Relational r) { return NorvelRule::Inside{std::move(r)}; })))
    return std::unexpected(step.error());
  if (!(step = relational(rule.has, true, [](Relational r) { return NorvelRule::Has{std::move(r)}; })))
    return std::unexpected(step.error());
  if (!(step = relational(rule.precedes, false, [](Relational r) { return NorvelRule::Precedes{std::move(r)}; })))
    return std::unexpected(step.error());
  if (!(step = relational(rule.follows, false, [](Relational r) { return NorvelRule::Follows{std::move(r)}; })))
    return std::unexpected(step.error());
  // Only a rule object with no keys set fails here; despite the error's name, a lone `not` has
  // added a part and is accepted.
  if (parts.empty()) return fail(RuleSerializeError::MissPositiveMatcher{});
  // A single key is returned as it is, without a wrapper: `{kind: a}` gives the kind rule itself,
  // while `{kind: a, regex: b}` gives an all-rule over the two, kind first.
  if (parts.size() == 1) return std::move(parts.front());
  return make_all(std::move(parts));
}

}  // namespace norvel_config
