// The members of catalog.json in their fixed order.
#include "zarvek-authoring/catalog_json.hpp"

#include "platform/overloaded.hpp"
#include "platform/toml/json_form.hpp"
#include "zarvek-authoring/site_names.hpp"
#include "zarvek-catalog/history.hpp"
#include "zarvek-catalog/readme.hpp"

namespace zarvek_authoring {

namespace {

using platform::json::JsonWriter;
using zarvek_catalog::Implementation;
using zarvek_catalog::Rule;

// Serialises a catalog by streaming it through one JsonWriter, with families first and then rules,
// each rule holding its options, implementations and readme sections. The helpers share that
// writer and its current position, so every key must be followed at once by its value and every
// opened object or array must be closed by the function that opened it. Members come out in the
// order of the calls, which makes the order of statements part of the format. The question, status
// and rule-array writers can also be called from outside with a writer already in place.
template <typename Texts>
void string_list(JsonWriter& writer, std::string_view name, const Texts& texts) {
  writer.key(name);
  writer.begin_array();
  for (const auto& text : texts) writer.string(text);
  writer.end_array();
}

// The member `name` with the written name of a value set, or null.
template <class E>
void name_or_null(JsonWriter& writer, std::string_view name, const std::optional<E>& value) {
  // The key is written in either case, so a reader finds null for an unset value and not a missing
  // member.
  writer.key(name);
  if (value) {
    writer.string(zarvek_catalog::name_of(*value));
  } else {
    writer.null();
  }
}

// Turns an optional into the pointer form that `string_or_null` is given, with null for an unset
// value. The pointer leads into the optional itself, so the argument must outlive the call that
// uses it; do not pass a temporary whose result is kept.
const std::string* set(const std::optional<std::string>& value) { return value ? &*value : nullptr; }

void write_family(JsonWriter& writer, const zarvek_catalog::Family& family) {
  writer.begin_object();
  writer.key("name");
  writer.string(family.name);
  writer.key("code");
  writer.string(family.code);
  writer.key("description");
  writer.string(family.description);
  // `catalog` and `extends` are left out when unset, unlike most optional members of a rule, which
  // are written as null.
  if (family.catalog) {
    writer.key("catalog");
    writer.string(*family.catalog);
  }
  if (family.extends) {
    writer.key("extends");
    writer.string(*family.extends);
  }
  writer.end_object();
}

void write_options(JsonWriter& writer, const zarvek_catalog::OptionSpecs& options) {
  writer.key("options");
  writer.begin_object();
  // Options form an object keyed by option name, not an array, so each name is the key of its own
  // small object.
  for (const auto& [name, spec] : options) {
    writer.key(name);
    writer.begin_object();
    writer.key("type");
    writer.string(zarvek_catalog::name_of(spec.type));
    writer.key("default");
    // The default is held as a TOML value whose type varies with the option, so it is converted
    // and written as whatever JSON value results.
    writer.value(platform::toml::toml_to_json(spec.default_value));
    writer.key("min");
    // A limit of 0 is still a set limit and is written as 0; null stands for no limit.
    if (spec.min) {
      writer.integer(*spec.min);
    } else {
      writer.null();
    }
    writer.end_object();
  }
  writer.end_object();
}

// The rule is passed along for its status, which an implementation without one of its own takes
// over.
void write_implementation(JsonWriter& writer, const Rule& rule, const Implementation& implementation) {
  writer.begin_object();
  writer.key("kind");
  writer.string(zarvek_catalog::name_of(implementation.kind));
  name_or_null(writer, "runtime", implementation.runtime);
  string_list(writer, "languages", implementation.languages);
  // The effective status is written, so the output does not show whether it was set on the
  // implementation or inherited. A reader need not look at the rule to find it.
  write_status_entry(writer, implementation.status.value_or(rule.status));
  writer.string_or_null("file", set(implementation.file));
  name_or_null(writer, "when", implementation.when);
  writer.key("question");
  if (implementation.question) {
    write_question_json(*implementation.question, writer);
  } else {
    writer.null();
  }
  string_list(writer, "covered_by", implementation.covered_by);
  writer.string_or_null("why_not_deterministic", set(implementation.why_not_deterministic));
  writer.string_or_null("tool", set(implementation.tool));
  writer.string_or_null("docs", set(implementation.docs));
  string_list(writer, "codes", implementation.codes);
  writer.string_or_null("config", set(implementation.config));
  writer.end_object();
}

void write_rule(JsonWriter& writer, const zarvek_catalog::Catalog& catalog, const Rule& rule) {
  // Worked out once, as both `added` and `since` come from it. It must stay a local of this
  // function because `set` hands out pointers into it.
  const auto versions = zarvek_catalog::rule_history_versions(catalog, rule);
  writer.begin_object();
  writer.key("rule");
  writer.string(rule.id);
  writer.key("code");
  writer.string(rule.code);
  writer.string_or_null("family", set(rule.family));
  // Written just for rules that belong to a named catalog; the key is absent otherwise, while
  // `family` above is null when unset.
  if (rule.catalog) {
    writer.key("catalog");
    writer.string(*rule.catalog);
  }
  writer.string_or_null("standard", set(rule.standard));
  writer.key("summary");
  writer.string(rule.summary);
  write_status_entry(writer, rule.status);
  writer.string_or_null("added", set(versions.added));
  writer.string_or_null("since", set(versions.since));
  string_list(writer, "aliases", rule.aliases);
  writer.string_or_null("replaces", set(rule.replaces));
  string_list(writer, "tags", rule.tags);
  string_list(writer, "files", rule.files);
  string_list(writer, "ignores", rule.ignores);
  writer.string_or_null("prefilter", set(rule.prefilter));
  name_or_null(writer, "scope", rule.scope);
  name_or_null(writer, "needs", rule.needs);
  writer.key("run_on");
  // Unset and empty are kept apart: no value gives null, an empty list gives [].
  if (rule.run_on) {
    writer.begin_array();
    for (const auto run_on : *rule.run_on) writer.string(zarvek_catalog::name_of(run_on));
    writer.end_array();
  } else {
    writer.null();
  }
  writer.key("default_enabled");
  writer.boolean(rule.default_enabled);
  writer.key("default_severity");
  writer.string(zarvek_catalog::name_of(rule.default_severity));
  string_list(writer, "dependencies", rule.dependencies);
  write_options(writer, rule.options);
  writer.key("implementations");
  writer.begin_array();
  for (const auto& implementation : rule.implementations) write_implementation(writer, rule, implementation);
  writer.end_array();
  writer.key("readme");
  writer.string(rule_readme_path(rule));
  writer.key("sections");
  writer.begin_array();
  // The sections are an array of title and text pairs, which preserves their order and would allow
  // a repeated title, as an object would not.
  for (const auto& section : zarvek_catalog::readme_sections(rule)) {
    writer.begin_object();
    writer.key("title");
    writer.string(section.title);
    writer.key("text");
    writer.string(section.text);
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
}

}  // namespace

void write_status_entry(JsonWriter& writer, zarvek_catalog::Status status) {
  writer.key("status");
  writer.string(status_name(status));
}

void write_question_json(const zarvek_catalog::Question& question, JsonWriter& writer) {
  using zarvek_catalog::Question;
  writer.begin_object();
  // The object is opened before the visit and closed after it, so each alternative writes members
  // only and must leave the writer at the level where it found it.
  std::visit(platform::Overloaded{
                 [&](const Question::Boolean& boolean) {
                   writer.key("type");
                   writer.string("boolean");
                   writer.key("instructions");
                   writer.string(boolean.instructions);
                   // Returns from this lambda alone; the object is still closed after the visit.
                   // Without criteria the key is left out altogether.
                   if (!boolean.criteria) return;
                   writer.key("criteria");
                   writer.begin_object();
                   // The two texts are independent, so the object may hold "true", "false", both
                   // or neither.
                   if (boolean.criteria->true_text) {
                     writer.key("true");
                     writer.string(*boolean.criteria->true_text);
                   }
                   if (boolean.criteria->false_text) {
                     writer.key("false");
                     writer.string(*boolean.criteria->false_text);
                   }
                   writer.end_object();
                 },
                 [&](const Question::Choice& choice) {
                   writer.key("type");
                   writer.string("choice");
                   writer.key("instructions");
                   writer.string(choice.instructions);
                   writer.key("criteria");
                   writer.begin_object();
                   // Criteria are keyed by option name here, whereas a score question lists its
                   // criteria as a plain array.
                   for (const auto& option : choice.criteria) {
                     writer.key(option.name);
                     writer.string(option.text);
                   }
                   writer.end_object();
                   string_list(writer, "violating", choice.violating);
                 },
                 [&](const Question::Score& score) {
                   writer.key("type");
                   writer.string("score");
                   writer.key("instructions");
                   writer.string(score.instructions);
                   string_list(writer, "criteria", score.criteria);
                   // This key is in camel case, unlike the snake case members around it; readers
                   // depend on the exact spelling.
                   writer.key("violatingFrom");
                   writer.unsigned_integer(score.violating_from);
                 },
             },
             question.value);
  writer.end_object();
}

// Writes an array and no key, so inside an object the caller must have written the key just
// before. The catalog is needed besides the rules to look up each rule's history.
void write_catalog_rule_json(JsonWriter& writer, const zarvek_catalog::Catalog& catalog, std::span<const Rule> rules) {
  writer.begin_array();
  for (const Rule& rule : rules) write_rule(writer, catalog, rule);
  writer.end_array();
}

std::string write_catalog_json(const zarvek_catalog::Catalog& catalog) {
  std::string text;
  // The sink appends to `text` and the writer to the sink, so they are declared in this order and
  // `text` is returned after the writer has finished.
  platform::StringWriter sink(text);
  JsonWriter writer(sink, platform::json::kPeopleIndent);
  writer.begin_object();
  writer.key("schema_version");
  writer.integer(1);
  writer.key("families");
  writer.begin_array();
  for (const auto& family : catalog.families) write_family(writer, family);
  writer.end_array();
  writer.key("rules");
  write_catalog_rule_json(writer, catalog, catalog.rules);
  writer.end_object();
  (void)writer.finish();
  return text;
}

}  // namespace zarvek_authoring
