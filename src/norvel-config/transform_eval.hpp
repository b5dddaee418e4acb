// Evaluating the transformations of a match: each computes one text from its source variable
// and binds it as a transformed variable. Evaluation never fails: a transformation that cannot
// compute a value binds the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/registration.hpp"
#include "norvel-config/transform.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// Bounds the work of a rewrite together with every rewrite nested in it. Rewriters may use each
// other and themselves, so without a bound one rule document could recurse past the stack or
// try an exponential number of matches. Past either bound a rewrite makes no further edits.
struct RewriteBudget {
  static constexpr std::size_t kMaxDepth = 16;         // rewrites nested in one another
  static constexpr std::size_t kMaxAttempts = 200000;  // rewriter matches tried in all of them

  std::size_t attempts = 0;
  // Counts one more attempt; false once the budget is spent.
  bool spend() { return ++attempts <= kMaxAttempts; }
};

// What a rewrite hands to the matches of its rewriters: the environment they start from, the
// budget of the outermost rewrite, and how many rewrites enclose them.
struct RewriteScope {
  const norvel_core::MetaVarEnv& inherited;
  RewriteBudget& budget;
  std::size_t depth;
};

// What one evaluation works in, lent by the rule-core match: the rewriters of the core's
// registration (may be null), the environment being built, the environment every rewriter
// match starts from, and the budget and depth of the rewrites it is nested in.
struct TransformContext {
  const Rewriters* rewriters;
  norvel_core::MetaVarEnv& env;
  const norvel_core::MetaVarEnv& inherited;
  RewriteBudget& budget;
  std::size_t depth;
  TreeLinks& links;
};

// Computes the value of `transform` and binds it under `name`, de-indented relative to the
// source node's line when it spans several lines.
void apply_transform(const Transform& transform, std::string_view name, TransformContext& context);

// One replacement found by a rewriter: where it starts in the document, how many bytes it
// replaces, and the text put there.
struct RewriteEdit {
  std::size_t position;
  std::size_t deleted_length;
  std::string inserted_text;
};

// Walks the subtree of `node` in pre-order; at each node the first rewriter that matches
// makes one edit with its first fixer. Stops early once the context's budget is spent.
std::vector<RewriteEdit> collect_rewrite_edits(const std::vector<const RegisteredRewriter*>& rewriters,
                                               TransformContext& context, const norvel_core::Node& node);

}  // namespace norvel_config
