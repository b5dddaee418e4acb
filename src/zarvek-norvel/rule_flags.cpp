// The walkers over a rule's JSON view that compute its scan flags.
#include "zarvek-norvel/rule_flags.hpp"

#include <algorithm>
#include <array>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/pattern.hpp"
#include "norvel-language/parsers.hpp"

namespace zarvek_norvel {

using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;

namespace {

// True when `test` holds for some element of an array or some member value of an object.
template <class Test>
bool any_child(const JsonValue& value, Test&& test) {
  if (const auto* array = value.get_if<JsonArray>()) return std::any_of(array->begin(), array->end(), test);
  if (const auto* object = value.get_if<JsonObject>()) {
    return std::any_of(object->begin(), object->end(),
                       [&](const platform::json::JsonMember& m) { return test(m.value); });
  }
  return false;
}

bool needs_whole_regions_below(const JsonValue& value, norvel_language::SupportLang lang, bool below_inside);

}  // namespace

bool rule_uses_key(const JsonValue& value, std::string_view key) {
  if (const auto* object = value.get_if<JsonObject>()) {
    for (const platform::json::JsonMember& member : *object) {
      if (member.key == key && !member.value.is_null()) return true;
    }
  }
  return any_child(value, [&](const JsonValue& child) { return rule_uses_key(child, key); });
}

bool rule_allows_anchors(const JsonValue& value) {
  if (const auto* object = value.get_if<JsonObject>()) {
    for (const platform::json::JsonMember& member : *object) {
      if (member.value.is_null()) continue;
      if (member.key == "kind") {
        const auto* kind = member.value.get_if<std::string>();
        if (kind != nullptr && (*kind == "program" || *kind == "module")) return false;
      } else if (member.key == "precedes" || member.key == "nthChild" || member.key == "follows" ||
                 member.key == "matches") {
        return false;
      } else if (!rule_allows_anchors(member.value)) {
        return false;
      }
    }
    return true;
  }
  if (const auto* array = value.get_if<JsonArray>())
    return std::all_of(array->begin(), array->end(), rule_allows_anchors);
  return true;
}

bool rule_uses_inside(const JsonValue& value) {
  if (const auto* object = value.get_if<JsonObject>()) {
    for (const platform::json::JsonMember& member : *object) {
      if (member.key == "inside" && !member.value.is_null()) return true;
    }
    return std::any_of(object->begin(), object->end(),
                       [](const platform::json::JsonMember& m) { return m.key != "not" && rule_uses_inside(m.value); });
  }
  return any_child(value, rule_uses_inside);
}

bool rule_needs_whole_regions(const JsonValue& value, norvel_language::SupportLang lang) {
  return rule_uses_key(value, "has") || rule_uses_key(value, "regex") || inside_needs_whole_regions(value, lang);
}

bool inside_needs_whole_regions(const JsonValue& value, norvel_language::SupportLang lang) {
  return needs_whole_regions_below(value, lang, false);
}

bool inside_pattern_needs_context(const JsonValue& value, norvel_language::SupportLang lang) {
  if (const auto* object = value.get_if<JsonObject>()) {
    for (const platform::json::JsonMember& member : *object) {
      if (member.key == "pattern" && python_pattern_is_block(lang, member.value)) return true;
    }
  }
  return any_child(value, [&](const JsonValue& child) { return inside_pattern_needs_context(child, lang); });
}

bool python_pattern_is_block(norvel_language::SupportLang lang, const JsonValue& value) {
  using norvel_language::SupportLang;
  const auto* text = value.get_if<std::string>();
  if (lang != SupportLang::Python || text == nullptr) return true;
  const norvel_core::CowText prepared = norvel_core::preprocess_pattern(lang, *text);
  const auto pattern = norvel_core::build_pattern_python(prepared.view());
  if (!pattern) return true;
  std::uint16_t root_kind = 0;
  const norvel_core::PatternNode& root = pattern->root();
  if (const auto* terminal = root.terminal()) {
    root_kind = terminal->kind_id;
  } else if (const auto* internal = root.internal()) {
    if (internal->kind_id == norvel_language::kErrorKindId) return true;
    root_kind = internal->kind_id;
  } else {
    return true;  // a meta-variable root
  }
  // looked up once: a lookup by name reads the grammar's names one by one
  static const std::array<std::uint16_t, 4> kBlockKinds = {
      norvel_language::kind_id_of_name(SupportLang::Python, "class_definition"),
      norvel_language::kind_id_of_name(SupportLang::Python, "function_definition"),
      norvel_language::kind_id_of_name(SupportLang::Python, "decorated_definition"),
      norvel_language::kind_id_of_name(SupportLang::Python, "block")};
  return std::find(kBlockKinds.begin(), kBlockKinds.end(), root_kind) != kBlockKinds.end();
}

namespace {

// Whether a member of the value that some "inside" holds asks for whole regions: a "has" or a
// "regex" with a value, or a pattern that may match a whole block. One walk that carries whether
// it is below an "inside": asking each "inside" about the whole of its value would walk the
// rule, and compile its patterns, once for every "inside" around them.
bool needs_whole_regions_below(const JsonValue& value, norvel_language::SupportLang lang, bool below_inside) {
  if (const auto* object = value.get_if<JsonObject>()) {
    if (below_inside) {
      for (const platform::json::JsonMember& member : *object) {
        if ((member.key == "has" || member.key == "regex") && !member.value.is_null()) return true;
      }
      for (const platform::json::JsonMember& member : *object) {
        if (member.key == "pattern" && python_pattern_is_block(lang, member.value)) return true;
      }
    }
    return std::any_of(object->begin(), object->end(), [&](const platform::json::JsonMember& m) {
      return needs_whole_regions_below(m.value, lang, below_inside || m.key == "inside");
    });
  }
  if (const auto* array = value.get_if<JsonArray>()) {
    return std::any_of(array->begin(), array->end(), [&](const JsonValue& element) {
      return needs_whole_regions_below(element, lang, below_inside);
    });
  }
  return false;
}

}  // namespace

}  // namespace zarvek_norvel
