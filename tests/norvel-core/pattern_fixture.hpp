// Helpers shared by the pattern engine tests: parse code, compile patterns, find nodes and
// matches, and read captures as text.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-core/match_node.hpp"
#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/pattern.hpp"
#include "norvel-core/tree_sitter.hpp"

namespace pattern_fixture {

using norvel_core::MetaVarEnv;
using norvel_core::Node;
using norvel_core::NodeMatch;
using norvel_core::Pattern;
using norvel_core::Strictness;
using norvel_core::SyntaxRoot;
using norvel_language::SupportLang;

inline SyntaxRoot parse(SupportLang lang, std::string_view code) {
  return norvel_core::parse_text(platform::Utf8View::validate(code).value(), lang).value();
}

// Pattern text written with `$`, substituted for the language and compiled.
inline Pattern compile(SupportLang lang, std::string_view text, Strictness strictness = Strictness::Smart,
                       std::optional<std::string_view> selector = std::nullopt) {
  const auto prepared = norvel_core::preprocess_pattern(lang, text);
  auto pattern = norvel_core::build_pattern_for_lang(lang, prepared.view(), selector);
  if (!pattern) throw std::runtime_error("pattern " + std::string(text) + ": " + pattern.error().display());
  pattern->set_strictness(strictness);
  return *std::move(pattern);
}

// The n-th node of the kind in pre-order.
inline Node find_kind(const SyntaxRoot& root, std::string_view kind, int nth = 0) {
  for (Node node : norvel_core::pre_order(root.root())) {
    if (node.kind() == kind && nth-- == 0) return node;
  }
  ADD_FAILURE() << "no node of kind " << kind;
  return root.root();
}

// Matches the pattern against one node with an empty environment.
inline std::optional<NodeMatch> match_at(const Pattern& pattern, const Node& node) {
  MetaVarEnv env;
  norvel_core::EnvView view(env);
  if (!norvel_core::match_pattern(pattern, node, view)) return std::nullopt;
  return NodeMatch{node, std::move(view).into_owned()};
}

// The first node in pre-order that the pattern matches.
inline std::optional<NodeMatch> first_match(const Pattern& pattern, const SyntaxRoot& root) {
  for (Node node : norvel_core::pre_order(root.root())) {
    if (auto found = match_at(pattern, node)) return found;
  }
  return std::nullopt;
}

inline std::optional<std::string> single_text(const MetaVarEnv& env, std::string_view name) {
  if (auto node = env.single(name)) return std::string(node->text());
  return std::nullopt;
}

// The texts of a multi capture, one per node; none when unbound.
inline std::optional<std::vector<std::string>> multi_texts(const MetaVarEnv& env, std::string_view name) {
  const std::vector<Node>* nodes = env.multi(name);
  if (nodes == nullptr) return std::nullopt;
  std::vector<std::string> texts;
  for (const Node& node : *nodes) texts.emplace_back(node.text());
  return texts;
}

}  // namespace pattern_fixture
