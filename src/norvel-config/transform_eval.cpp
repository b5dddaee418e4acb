// The four kinds of transformation at match time. Every value is computed in full before it is
// bound, since binding may move the texts that the source was read from.
#include "norvel-config/transform_eval.hpp"

#include <algorithm>
#include <optional>

#include "norvel-config/rewriter.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-core/node_iteration.hpp"
#include "platform/overloaded.hpp"
#include "platform/regex/replace.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

using norvel_core::MetaVarEnv;
using norvel_core::MetaVariable;
using norvel_core::Node;

// The source variable's text as UTF-8: invalid sequences become U+FFFD in `storage`.
std::optional<std::string_view> source_text(const MetaVariable& source, const MetaVarEnv& env, std::string& storage) {
  // The result views either the environment's text or `storage`, so `storage` must outlive it and
  // the environment must not change while it is read.
  auto text = norvel_core::env_var_text(env, source);
  if (!text || platform::is_valid_utf8(*text)) return text;
  storage = platform::utf8_lossy(*text);
  return storage;
}

// The byte offset of the character at `index` (the end for `index` = the count).
std::size_t char_offset(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < index && at < text.size(); ++i) (void)platform::next_code_point(text, at);
  return at;
}

// Bounds count characters, not bytes, and a negative one counts back from the end. For `héllo`
// with 1 and -1 the count is 5, the bounds resolve to 1 and 4, and the four bytes from offset 1
// give `éll`.
std::string substring(std::string_view text, std::optional<std::int32_t> start_char,
                      std::optional<std::int32_t> end_char) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) (void)platform::next_code_point(text, at);
  const auto resolve = [count](std::int32_t bound) -> std::size_t {
    if (bound >= 0) return std::min(static_cast<std::size_t>(bound), count);
    // Widened to a signed 64-bit sum so that a bound beyond the front goes negative instead of
    // wrapping: -7 on five characters gives -2, which becomes 0.
    const std::int64_t from_end = static_cast<std::int64_t>(count) + bound;
    return from_end < 0 ? 0 : static_cast<std::size_t>(from_end);
  };
  const std::size_t start = start_char ? resolve(*start_char) : 0;
  const std::size_t end = end_char ? resolve(*end_char) : count;
  // Must come before the subtraction below: `end - start` is unsigned and would wrap for reversed
  // bounds.
  if (end < start || start >= count) return {};
  const std::size_t from = char_offset(text, start);
  return std::string(text.substr(from, char_offset(text.substr(from), end - start)));
}

// The nodes a rewrite works on: one single capture, or the nodes of a multiple capture.
std::vector<Node> rewrite_nodes(const MetaVariable& source, const MetaVarEnv& env) {
  if (const auto* capture = std::get_if<MetaVariable::Capture>(&source.value)) {
    if (auto node = env.single(capture->name)) return {*node};
    return {};
  }
  if (const auto* multi = std::get_if<MetaVariable::MultiCapture>(&source.value))
    return norvel_core::env_get_multi(env, multi->name);
  return {};
}

// Collects edits from the source's nodes, then builds the result by copying the text between them
// or, with `join_by`, by joining the inserted texts alone. No value here becomes the empty text in
// `apply_transform`.
std::optional<std::string> rewrite(const Rewrite<MetaVariable>& kind, TransformContext& context) {
  // Nested matches run one level deeper (see `collect_rewrite_edits`), so depths 0 to 15 work and
  // a rewriter that keeps reaching itself stops here.
  if (context.depth >= RewriteBudget::kMaxDepth) return std::nullopt;
  const std::vector<Node> nodes = rewrite_nodes(kind.source, context.env);
  if (nodes.empty()) return std::nullopt;
  std::string storage;
  const auto text = source_text(kind.source, context.env, storage);
  if (!text) return std::nullopt;
  std::vector<const RegisteredRewriter*> rewriters;
  if (context.rewriters != nullptr) {
    // Ids without a registered rewriter are skipped. The order given is kept, since it decides
    // which rewriter gets the first try at a node.
    for (const std::string& id : kind.rewriters) {
      if (const auto found = context.rewriters->find(id); found != context.rewriters->end()) {
        rewriters.push_back(found->second.get());
      }
    }
  }
  std::vector<RewriteEdit> edits;
  for (const Node& node : nodes) {
    for (RewriteEdit& edit : collect_rewrite_edits(rewriters, context, node)) edits.push_back(std::move(edit));
  }
  // Positions are relative to the first node; an expansion may reach beyond the text, so every
  // edit is clipped to it.
  const std::size_t start = nodes.front().start_byte();
  const std::size_t size = text->size();
  std::string value;
  std::size_t cursor = 0;
  bool first = true;
  for (const RewriteEdit& edit : edits) {
    // With `start` 100 and a size of 20, an edit at 95 deleting 10 bytes is clipped to the range 0
    // to 5.
    const std::size_t from = std::clamp(edit.position, start, start + size) - start;
    const std::size_t to = std::clamp(edit.position + edit.deleted_length, start, start + size) - start;
    if (from < cursor) continue;  // overlaps an edit already taken
    if (kind.join_by) {
      // `first` is tested rather than an empty `value`, because the first edit may insert nothing
      // and still needs a separator after it.
      if (!first) value += *kind.join_by;
    } else {
      value.append(text->substr(cursor, from - cursor));
    }
    value += edit.inserted_text;
    cursor = std::max(from, to);
    first = false;
  }
  // With no edits the cursor is still 0, so the whole source text comes back; with `join_by` the
  // result is then empty.
  if (!kind.join_by) value.append(text->substr(std::min(cursor, size)));
  if (!platform::is_valid_utf8(value)) value = platform::utf8_lossy(value);
  return value;
}

}  // namespace

std::vector<RewriteEdit> collect_rewrite_edits(const std::vector<const RegisteredRewriter*>& rewriters,
                                               TransformContext& context, const Node& node) {
  std::vector<RewriteEdit> edits;
  if (rewriters.empty()) return edits;
  const RewriteScope scope{context.inherited, context.budget, context.depth + 1};
  for (const Node visited : norvel_core::pre_order(node)) {
    for (const RegisteredRewriter* rewriter : rewriters) {
      // A spent budget keeps the edits found so far. An attempt is one rewriter at one node, so 3
      // rewriters on 10 nodes without a match cost 30.
      if (!context.budget.spend()) return edits;
      // A fresh view per attempt keeps the captures of a failed match away from the next rewriter.
      norvel_core::EnvView view(context.inherited);
      const auto found = match_rule_core_with_env(rewriter->core, visited, view, &scope, context.links);
      if (!found) continue;
      const norvel_core::NodeMatch match{*found, std::move(view).into_owned()};
      // Needs a non-empty `fixers`: `front()` on an empty one is undefined.
      const Fixer& fixer = rewriter->fixers.front();
      const auto [from, to] = fixer_range(fixer, match, context.links);
      // A range whose end is not past its start becomes a pure insertion, as the unsigned
      // difference would wrap.
      edits.push_back(
          RewriteEdit{from, to > from ? to - from : 0, norvel_core::render_template(fixer.template_, match)});
      // Leaves the rewriter loop alone: the walk still enters the node's descendants, and
      // `rewrite` drops those of their edits that begin inside a range already replaced.
      break;
    }
  }
  return edits;
}

void apply_transform(const Transform& transform, std::string_view name, TransformContext& context) {
  // Backs the view that `source_text` may return, so it has to live until a branch has built its
  // own string.
  std::string storage;
  const auto value = std::visit(platform::Overloaded{
                                    [&](const Substring<MetaVariable>& k) -> std::optional<std::string> {
                                      const auto text = source_text(k.source, context.env, storage);
                                      if (!text) return std::nullopt;
                                      return substring(*text, k.start_char, k.end_char);
                                    },
                                    [&](const Replace<MetaVariable>& k) -> std::optional<std::string> {
                                      const auto text = source_text(k.source, context.env, storage);
                                      if (!text) return std::nullopt;
                                      return platform::regex::replace_all(k.replace, *text, k.by);
                                    },
                                    [&](const Convert<MetaVariable>& k) -> std::optional<std::string> {
                                      const auto text = source_text(k.source, context.env, storage);
                                      if (!text) return std::nullopt;
                                      std::optional<std::span<const Separator>> separators;
                                      if (k.separated_by) separators = *k.separated_by;
                                      return apply_string_case(k.to_case, *text, separators);
                                    },
                                    [&](const Rewrite<MetaVariable>& k) { return rewrite(k, context); },
                                },
                                transform.kind);
  norvel_core::env_insert_transformed(context.env, transform.source(), name, value.value_or(std::string()));
}

}  // namespace norvel_config
