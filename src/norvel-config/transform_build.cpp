// Transformation compilation and ordering. The ordering walks chains of transformations with
// an explicit stack, so a long chain costs no recursion.
#include "norvel-config/transform_build.hpp"

#include <unordered_map>
#include <vector>

#include "norvel-config/transform_parse.hpp"
#include "platform/overloaded.hpp"

namespace norvel_config {
namespace {

using norvel_core::MetaVariable;

// Compiles the transformations of a rule core and sorts them so that each one runs after the one
// it reads. `build_transform_list` first parses and compiles every entry, since the ordering needs
// all source names, and then walks from each entry to its source. `with_source` copies the
// settings of a read transformation next to its compiled source, telling the kinds apart by a
// field only one of them has; a new kind that shares such a field would take the wrong branch.
template <class Kind>
auto with_source(const Kind& kind, MetaVariable source) {
  if constexpr (requires { kind.start_char; }) {
    return Substring<MetaVariable>{std::move(source), kind.start_char, kind.end_char};
  } else if constexpr (requires { kind.by; }) {
    return Replace<MetaVariable>{std::move(source), kind.replace, kind.by};
  } else if constexpr (requires { kind.to_case; }) {
    return Convert<MetaVariable>{std::move(source), kind.to_case, kind.separated_by};
  } else {
    return Rewrite<MetaVariable>{std::move(source), kind.rewriters, kind.join_by};
  }
}

// A name missing from the state map has not been visited yet.
enum class Visit { InProgress, Done };

}  // namespace

const MetaVariable& Transform::source() const { return transform_source(kind); }

std::string_view Transform::source_name() const { return source().captured_name().value_or(std::string_view()); }

// Null for kinds other than `rewrite`; otherwise the pointer refers into this transform and is
// valid only as long as it is.
const std::vector<std::string>* Transform::rewriters() const {
  const auto* rewrite = std::get_if<Rewrite<MetaVariable>>(&kind);
  return rewrite ? &rewrite->rewriters : nullptr;
}

std::expected<Transform, TransformError> compile_transformation(const TransformObject& object,
                                                                norvel_language::SupportLang lang) {
  const std::string& text = transform_source(object);
  auto source = norvel_core::transform_source_var(text, lang);
  if (!source) return std::unexpected(TransformError{std::move(source.error())});
  if (!source->captured_name()) return std::unexpected(TransformError{norvel_core::MalformedVar{text}});
  return std::visit([&](const auto& kind) { return Transform{with_source(kind, std::move(*source))}; }, object);
}

std::expected<TransformList, TransformError> build_transform_list(const TransformMap& transforms,
                                                                  norvel_language::SupportLang lang) {
  // The keys are views of the names in `transforms`, which stays unchanged during the call.
  std::unordered_map<std::string_view, Transform> compiled;
  for (const auto& [name, transformation] : transforms) {
    const TransformObject* object = std::get_if<TransformObject>(&transformation.value);
    // Declared outside the branch because `object` may point into it until the entry is compiled.
    std::optional<TransformObject> parsed;
    if (object == nullptr) {
      auto read = parse_transform_string(std::get<std::string>(transformation.value));
      if (!read) return std::unexpected(TransformError{TransformError::Parse{std::move(read.error())}});
      parsed = std::move(*read);
      object = &*parsed;
    }
    auto one = compile_transformation(*object, lang);
    if (!one) return std::unexpected(std::move(one.error()));
    compiled.emplace(name, std::move(*one));
  }
  // depth first over the sources: each transformation reads at most one other
  std::unordered_map<std::string_view, Visit> state;
  std::vector<std::string_view> order;
  order.reserve(transforms.size());
  std::vector<std::string_view> stack;
  for (const auto& entry : transforms) {
    const std::string_view start = entry.first;
    if (state.contains(start)) continue;
    state[start] = Visit::InProgress;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::string_view current = stack.back();
      const std::string_view source = compiled.at(current).source_name();
      const auto seen = state.find(source);
      // A source that is no transformation needs no ordering, and one already done is in the list,
      // so `current` can follow. If A reads $B and B reads $X, the stack grows to A, B, and the
      // order becomes B, A.
      if (!compiled.contains(source) || (seen != state.end() && seen->second == Visit::Done)) {
        state[current] = Visit::Done;
        order.push_back(current);
        stack.pop_back();
        continue;
      }
      // A source still in progress lies on the current chain, so the chain has closed on itself; a
      // transformation reading its own result ends here too.
      if (seen != state.end()) return std::unexpected(TransformError{TransformError::Cyclic{std::string(source)}});
      state[source] = Visit::InProgress;
      stack.push_back(source);
    }
  }
  TransformList list;
  list.reserve(order.size());
  // A name pushed as a source is a view obtained from the transform that reads it. That reader
  // comes later in `order`, so the name is used before its reader is moved out.
  for (std::string_view name : order) list.emplace_back(std::string(name), std::move(compiled.at(name)));
  return list;
}

}  // namespace norvel_config
