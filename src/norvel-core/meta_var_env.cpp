// Bind-or-compare, transformed texts, variable texts and merging of environments.
#include "norvel-core/meta_var_env.hpp"

#include "norvel-core/node_equal.hpp"
#include "norvel-core/replacer.hpp"

namespace norvel_core {
namespace {

template <class Value>
const Value* find_in(const NameMap<Value>& map, std::string_view name) {
  const auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

template <class Value>
void assign(NameMap<Value>& map, std::string_view name, Value value) {
  const auto it = map.find(name);
  if (it != map.end()) {
    it->second = std::move(value);
  } else {
    map.emplace(std::string(name), std::move(value));
  }
}

// The n-th named nodes of both lists are equal, and both have as many named nodes.
bool named_nodes_equal(const std::vector<Node>& a, const std::vector<Node>& b) {
  auto left = a.begin();
  auto right = b.begin();
  while (true) {
    while (left != a.end() && !left->is_named()) ++left;
    while (right != b.end() && !right->is_named()) ++right;
    if (left == a.end() || right == b.end()) return left == a.end() && right == b.end();
    if (!node_equal(*left, *right)) return false;
    ++left;
    ++right;
  }
}

}  // namespace

std::string_view nodes_text(const std::vector<Node>& nodes) {
  const std::string_view source = nodes.front().source();
  const std::size_t start = nodes.front().start_byte();
  return source.substr(start, nodes.back().end_byte() - start);
}

std::optional<Node> MetaVarEnv::single(std::string_view name) const {
  const Node* node = find_in(singles_, name);
  return node ? std::optional<Node>(*node) : std::nullopt;
}

const std::vector<Node>* MetaVarEnv::multi(std::string_view name) const { return find_in(multis_, name); }

std::optional<std::string_view> MetaVarEnv::transformed(std::string_view name) const {
  const std::string* text = find_in(transformed_, name);
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

bool env_bind_single(MetaVarEnv& env, std::string_view name, const Node& node) {
  const auto it = env.singles_.find(name);
  if (it == env.singles_.end()) {
    env.singles_.emplace(std::string(name), node);
    return true;
  }
  if (!node_equal(it->second, node)) return false;
  it->second = node;
  return true;
}

bool env_bind_multi(MetaVarEnv& env, std::string_view name, std::vector<Node> nodes) {
  const auto it = env.multis_.find(name);
  if (it == env.multis_.end()) {
    env.multis_.emplace(std::string(name), std::move(nodes));
    return true;
  }
  if (!named_nodes_equal(it->second, nodes)) return false;
  it->second = std::move(nodes);
  return true;
}

std::vector<Node> env_get_multi(const MetaVarEnv& env, std::string_view name) {
  const std::vector<Node>* nodes = env.multi(name);
  return nodes ? *nodes : std::vector<Node>{};
}

void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, std::string_view name, std::string text) {
  std::optional<Node> anchor;
  if (const auto* capture = std::get_if<MetaVariable::Capture>(&source.value)) {
    anchor = env.single(capture->name);
  } else if (const auto* multi = std::get_if<MetaVariable::MultiCapture>(&source.value)) {
    const std::vector<Node>* nodes = env.multi(multi->name);
    if (nodes && !nodes->empty()) anchor = nodes->front();
  }
  if (anchor && text.find('\n') != std::string::npos) {
    const std::size_t indent = indentation_at(anchor->source(), anchor->start_byte());
    CowText moved = reindent_lines(0, text, indent);
    if (moved.is_owned()) text = std::move(moved).into_string();
  }
  assign(env.transformed_, name, std::move(text));
}

std::optional<std::string_view> env_var_text(const MetaVarEnv& env, const MetaVariable& variable) {
  if (const auto* multi = std::get_if<MetaVariable::MultiCapture>(&variable.value)) {
    const std::vector<Node>* nodes = env.multi(multi->name);
    if (!nodes || nodes->empty()) return std::nullopt;
    return nodes_text(*nodes);
  }
  if (const auto* capture = std::get_if<MetaVariable::Capture>(&variable.value)) {
    if (auto node = env.single(capture->name)) return node->text();
    return env.transformed(capture->name);
  }
  return std::nullopt;
}

bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, std::string_view name) {
  if (auto node = source.single(name)) return env_bind_single(target, name, *node);
  if (const std::vector<Node>* nodes = source.multi(name); nodes && !nodes->empty()) {
    return env_bind_multi(target, name, *nodes);
  }
  if (auto text = source.transformed(name)) {
    env_insert_transformed(target, MetaVariable{MetaVariable::Capture{std::string(name), false}}, name,
                           std::string(*text));
  }
  return true;
}

MetaVarEnv& EnvView::to_mut() {
  if (!owned_) owned_ = std::make_unique<MetaVarEnv>(*borrowed_);
  return *owned_;
}

void EnvView::commit(EnvView&& child) {
  if (child.owned_) owned_ = std::move(child.owned_);
}

MetaVarEnv EnvView::into_owned() && {
  if (owned_) return std::move(*owned_);
  return *borrowed_;
}

}  // namespace norvel_core
