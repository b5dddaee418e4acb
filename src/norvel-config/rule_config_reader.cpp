// The record shapes of a rule document, a rewriter entry and a label, read from positioned
// nodes; the value-tree readers of the rule core, `fix` and globs below them.
#include "norvel-config/rule_config_reader.hpp"

#include <array>
#include <string>
#include <utility>

#include "norvel-config/fixer_reader.hpp"
#include "norvel-config/rule_core_reader.hpp"
#include "platform/reader/messages.hpp"
#include "platform/yaml/node_reading.hpp"
#include "platform/yaml/node_record.hpp"
#include "platform/yaml/record.hpp"

namespace norvel_config {
namespace {

using platform::ReadError;
using platform::reader::Presence;
using platform::reader::UnknownKeys;
using platform::yaml::node_error;
using platform::yaml::YamlNode;
using platform::yaml::YamlValue;
namespace reader = platform::reader;
namespace yaml = platform::yaml;

// Turns positioned YAML nodes into the plain records of a rule document in two stages.
// `read_record_into` walks the keys first: a declared key goes through its `of_record` store into
// the record, an undeclared one goes to `set_aside` as a value tree. `read_with_core` then wraps
// what was set aside in one mapping and hands it to the rule-core reader, so the core comes after
// the last key. Rewriter entries take the same path through `read_rewriters`. The shapes are
// tables built on first use and shared by later calls.
template <class T>
using Read = std::expected<T, ReadError>;
using Step = reader::Step;
template <class Record>
using Shape = reader::RecordShape<Record, YamlNode>;

// The position is the enumerator's value in both directions: the reader casts an index to the enum
// and `severity_name` casts back. A new severity therefore needs its name at the same place in
// both lists.
constexpr std::array<std::string_view, 5> kSeverityNames = {"off", "hint", "info", "warning", "error"};
constexpr std::array<std::string_view, 2> kLabelStyleNames = {"primary", "secondary"};

// A message about `node` from a reader that names no position.
template <class T>
Read<T> at_node(std::expected<T, std::string> read, const YamlNode& node) {
  // The error from `read` is a bare text, and this is the last place where both the text and its
  // node are at hand.
  if (!read) return std::unexpected(node_error(node, "", std::move(read.error())));
  return std::move(*read);
}

Read<std::string> read_text(const YamlNode& node) { return at_node(yaml::read_node_text(node), node); }

// A field of an optional key: null leaves it absent, anything else goes to `read`.
template <class Record, class Member, class ReadValue>
auto optional_field(Member Record::*member, ReadValue read) {
  return [store = reader::field(member, read)](Record& record, const YamlNode& node) -> Step {
    if (yaml::is_null_node(node)) return {};
    return store(record, node);
  };
}

template <class Enum, std::size_t N>
auto read_unit_variant(std::string_view type_name, const std::array<std::string_view, N>& names) {
  // `names` is held by reference and the lambda ends up in a static shape, so the array must live
  // as long as the program, as the two tables above do.
  return [type_name, &names](const YamlNode& node) -> Read<Enum> {
    auto index = at_node(yaml::read_node_unit_variant(node, type_name, names), node);
    if (!index) return std::unexpected(std::move(index.error()));
    // The index is the place in `names`: "warning" is found at 3, which is
    // `NorvelSeverity::Warning`.
    return static_cast<Enum>(*index);
  };
}

// A value taken into the value tree: local tags refused as expecting "any value".
Read<YamlValue> tree_of(const YamlNode& node) { return yaml::to_value_tree(node, ""); }

Read<norvel_language::SupportLang> read_language(const YamlNode& node) {
  // A list or mapping has no text to look up, so it gets a type error instead of the message about
  // an unsupported name.
  if (!node.is_scalar())
    return std::unexpected(node_error(node, "", reader::invalid_type(yaml::describe_node(node), "SupportLang")));
  auto lang = norvel_language::support_lang_from_name(node.text);
  if (!lang) return std::unexpected(node_error(node, "", platform::reader::one_line(node.text) + " is not supported!"));
  return *lang;
}

const Shape<LabelConfig>& label_shape() {
  // `style` must be present although the struct has a default for it. Undeclared keys of a label
  // are passed over, unlike those of a document or rewriter, which are kept for the rule core.
  static const Shape<LabelConfig> shape{
      .expected = "struct LabelConfig",
      .fields = {{"style",
                  reader::field(&LabelConfig::style, read_unit_variant<LabelStyle>("LabelStyle", kLabelStyleNames)),
                  Presence::Required},
                 {"message", reader::field(&LabelConfig::message, yaml::read_node_optional_text)}},
      .unknown = UnknownKeys::Ignore,
  };
  return shape;
}

Read<std::map<std::string, LabelConfig>> read_labels(const YamlNode& node) {
  return reader::read_text_map(node, [](const YamlNode& label) { return reader::read_record(label, label_shape()); });
}

// The one message of a glob that fits neither form.
Read<RuleFileGlob> read_glob(const YamlValue& value) {
  // A plain text is the short form and leaves the case flag out altogether; index 0 names the text
  // alternative of the variant.
  if (const std::string* glob = value.string()) return RuleFileGlob(std::in_place_index<0>, *glob);
  const YamlValue::Mapping* entries = value.mapping();
  if (entries != nullptr) {
    RuleFileGlobConfig config;
    bool has_glob = false;
    bool has_case = false;
    // Goes from true to false and not back, so one bad entry spoils the mapping whatever follows.
    // With two `glob` entries the second finds `has_glob` set, and the value is refused instead of
    // the last one winning.
    bool fits = true;
    for (const auto& [key, field] : *entries) {
      const std::string* name = key.string();
      // Keys that are not texts, and texts other than the two names below, are skipped without
      // spoiling the fit.
      if (name == nullptr) continue;
      if (*name == "glob") {
        fits = fits && !has_glob && field.string() != nullptr;
        // `fits` has just taken in that the field is a text, so the pointer is not null here.
        if (fits) config.glob = *field.string();
        has_glob = true;
      } else if (*name == "caseInsensitive") {
        fits = fits && !has_case && field.boolean() != nullptr;
        if (fits) config.case_insensitive = *field.boolean();
        has_case = true;
      }
    }
    // `glob` is needed while `caseInsensitive` may be missing and then stays false; a mapping with
    // the flag alone falls through to the error.
    if (fits && has_glob) return RuleFileGlob(std::move(config));
  }
  return std::unexpected(ReadError{reader::untagged_enum("RuleFileGlob"), "", std::nullopt});
}

// A glob that fails is reported at the list that holds it.
Read<std::vector<RuleFileGlob>> read_globs(const YamlNode& node) {
  if (!node.is_sequence()) return std::unexpected(node_error(node, "", yaml::not_a_sequence(node)));
  std::vector<RuleFileGlob> globs;
  globs.reserve(node.items.size());
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    auto value = tree_of(node.items[i]);
    // A failed conversion carries the index of its element, whereas a value that converts but is
    // no glob is placed at the list without one.
    if (!value) return std::unexpected(reader::within_index(std::move(value.error()), i));
    auto glob = read_glob(*value);
    if (!glob) return std::unexpected(yaml::placed_at(std::move(glob.error()), node));
    globs.push_back(std::move(*glob));
  }
  return globs;
}

Read<Metadata> read_metadata(const YamlNode& node) {
  // Metadata skips `tree_of` because it needs its own options: another wording for local tags, and
  // `unique_keys` switched on.
  const yaml::ValueTreeOptions options{.local_tag_expectation = "any YAML value", .unique_keys = true};
  return reader::read_text_map(node, [&](const YamlNode& value) { return yaml::to_value_tree(value, "", options); });
}

Read<SerializableFixer> read_fix(const YamlNode& node) {
  auto value = tree_of(node);
  if (!value) return std::unexpected(std::move(value.error()));
  // An error of the fixer reader leaves here as it is; `read_with_core` passes it through
  // `placed_at` with the node of the whole record.
  return read_serializable_fixer(*value);
}

Read<std::vector<SerializableRewriter>> read_rewriters(const YamlNode& node) {
  return reader::read_sequence(node, read_rewriter);
}

// A record of the document or a rewriter, with the entries set aside for its rule core.
template <class Record>
struct WithCore {
  Record record;
  // Moved into the rule-core reader once the keys are read, so its content must not be used after
  // that.
  YamlValue::Mapping set_aside;
};

// Takes an undeclared key's value into the value tree and sets it aside, in document order.
template <class Record>
Step set_aside(WithCore<Record>& reading, std::string_view key, const YamlNode& node) {
  auto value = tree_of(node);
  if (!value) return std::unexpected(std::move(value.error()));
  // Neither shape declares `rule`, `constraints`, `utils` or `transform`, so they arrive here just
  // as a misspelt key does. This step cannot tell them apart; what to do with an unknown name is
  // left to the rule-core reader.
  reading.set_aside.push_back(yaml::YamlValueEntry{YamlValue{std::string(key)}, std::move(*value)});
  return {};
}

// The field `member` of the record being read.
template <class Record, class Member, class Store>
auto of_record(Member Record::*member, Store store) {
  return [member, store](WithCore<Record>& reading, const YamlNode& node) -> Step {
    // The store gets the member itself and knows nothing of the record, which lets the same stores
    // serve documents and rewriters.
    return store(reading.record.*member, node);
  };
}

// Stores what `read` gives in place.
template <class ReadValue>
auto assign(ReadValue read) {
  return [read](auto& target, const YamlNode& node) -> Step {
    auto value = read(node);
    if (!value) return std::unexpected(std::move(value.error()));
    // Reached after a successful read, so a failure leaves the target as it was. `target` is
    // generic so that one reader can fill a plain or an optional member: `read_fix` serves the
    // rewriter's `fix` and the document's optional one.
    target = std::move(*value);
    return {};
  };
}

// As `assign`, for an optional key: null leaves it absent.
template <class ReadValue>
auto assign_optional(ReadValue read) {
  return [store = assign(read)](auto& target, const YamlNode& node) -> Step {
    // Null has to be caught before `read` runs, since the readers of lists, maps and fixers would
    // take it as a value of the wrong shape or their own. `files: null` thus equals no `files`
    // key, while `files: []` stores an empty list.
    if (yaml::is_null_node(node)) return {};
    return store(target, node);
  };
}

using DocumentReading = WithCore<SerializableRuleConfig>;
using RewriterReading = WithCore<SerializableRewriter>;

const Shape<DocumentReading>& document_shape() {
  using C = SerializableRuleConfig;
  // `language` is the one required key here, so the default in the struct does not stand in for a
  // missing one. Without `id` or `message` the texts stay empty, and without `severity` it stays
  // `Hint`. The four rule-core keys are left out on purpose: declaring one would keep it from
  // `other_keys` and so from the core.
  static const Shape<DocumentReading> shape{
      .expected = "struct SerializableRuleConfig",
      .fields = {{"fix", of_record(&C::fix, assign_optional(read_fix))},
                 {"rewriters", of_record(&C::rewriters, assign_optional(read_rewriters))},
                 {"id", of_record(&C::id, assign(read_text))},
                 {"language", of_record(&C::language, assign(read_language)), Presence::Required},
                 {"message", of_record(&C::message, assign(read_text))},
                 {"note", of_record(&C::note, assign(yaml::read_node_optional_text))},
                 {"severity",
                  of_record(&C::severity, assign(read_unit_variant<NorvelSeverity>("Severity", kSeverityNames)))},
                 {"labels", of_record(&C::labels, assign_optional(read_labels))},
                 {"files", of_record(&C::files, assign_optional(read_globs))},
                 {"ignores", of_record(&C::ignores, assign_optional(read_globs))},
                 {"url", of_record(&C::url, assign(yaml::read_node_optional_text))},
                 {"metadata", of_record(&C::metadata, assign_optional(read_metadata))}},
      .other_keys = set_aside<SerializableRuleConfig>,
  };
  return shape;
}

const Shape<RewriterReading>& rewriter_shape() {
  using R = SerializableRewriter;
  // `fix` uses `assign`, not `assign_optional`, so a null reaches `read_fix` and does not count as
  // absent. A document key such as `severity` is undeclared in a rewriter and goes to its rule
  // core.
  static const Shape<RewriterReading> shape{
      .expected = "struct SerializableRewriter",
      .fields = {{"id", of_record(&R::id, assign(read_text)), Presence::Required},
                 {"fix", of_record(&R::fix, assign(read_fix)), Presence::Required}},
      .other_keys = set_aside<SerializableRewriter>,
  };
  return shape;
}

// Reads a record whose rule core is read last, from the entries set aside; errors of value
// trees are placed at `node`.
template <class Record>
Read<WithCore<Record>> read_with_core(const YamlNode& node, const Shape<WithCore<Record>>& shape,
                                      SerializableRuleCore Record::*core) {
  WithCore<Record> reading;
  if (auto step = reader::read_record_into(reading, node, shape); !step) {
    return std::unexpected(yaml::placed_at(std::move(step.error()), node));
  }
  // Runs even when nothing was set aside: the core reader then gets an empty mapping and judges
  // the lack of a rule itself. Errors of the record's own keys come first, so a bad `severity` is
  // reported ahead of a `rule` whose content is malformed.
  auto read = read_serializable_rule_core(YamlValue{std::move(reading.set_aside)});
  if (!read) return std::unexpected(yaml::placed_at(std::move(read.error()), node));
  reading.record.*core = std::move(*read);
  return reading;
}

}  // namespace

// The value must be one of the enumerators, since the array is indexed unchecked. The view points
// at a literal and stays valid for the whole run.
std::string_view severity_name(NorvelSeverity severity) { return kSeverityNames[static_cast<std::size_t>(severity)]; }
std::string_view label_style_name(LabelStyle style) { return kLabelStyleNames[static_cast<std::size_t>(style)]; }

Read<SerializableRewriter> read_rewriter(const YamlNode& node) {
  auto reading = read_with_core(node, rewriter_shape(), &SerializableRewriter::core);
  if (!reading) return std::unexpected(std::move(reading.error()));
  // `reading` is a local, so the record is moved out of it; the entries set aside are dropped with
  // the rest.
  return std::move(reading->record);
}

Read<SerializableRuleConfig> read_rule_config_yaml(const yaml::YamlDocument& document) {
  auto reading = read_with_core(document.root, document_shape(), &SerializableRuleConfig::core);
  if (!reading) return std::unexpected(std::move(reading.error()));
  return std::move(reading->record);
}

}  // namespace norvel_config
