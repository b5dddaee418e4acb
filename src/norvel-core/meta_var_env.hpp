// The captures of one match (`MetaVarEnv`), the copy-on-write view through which matchers
// write them (`EnvView`), bind-or-compare, merging, and `NodeMatch`.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/source.hpp"

namespace norvel_core {

// Hashes names given as any kind of text, so lookups by string_view copy nothing.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

class MetaVarEnv {
 public:
  // The node of a single capture, if bound.
  std::optional<Node> single(std::string_view name) const;
  // The list of a multi capture, if bound (possibly empty).
  const std::vector<Node>* multi(std::string_view name) const;
  // The text of a transformed variable, if computed.
  std::optional<std::string_view> transformed(std::string_view name) const;

  const NameMap<Node>& singles() const { return singles_; }
  const NameMap<std::vector<Node>>& multis() const { return multis_; }
  const NameMap<std::string>& transformed_vars() const { return transformed_; }

 private:
  friend bool env_bind_single(MetaVarEnv& env, std::string_view name, const Node& node);
  friend bool env_bind_multi(MetaVarEnv& env, std::string_view name, std::vector<Node> nodes);
  friend void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, std::string_view name,
                                     std::string text);

  NameMap<Node> singles_;
  NameMap<std::vector<Node>> multis_;
  NameMap<std::string> transformed_;
};

// Bind-or-compare of a single capture: an unbound name is bound; a bound one must hold a node
// equal to `node` (and then takes `node`), else the bind fails and nothing changes.
bool env_bind_single(MetaVarEnv& env, std::string_view name, const Node& node);

// Bind-or-compare of a multi capture; bound lists are compared on their named nodes only.
bool env_bind_multi(MetaVarEnv& env, std::string_view name, std::vector<Node> nodes);

// A copy of the list bound to `name`; empty when unbound.
std::vector<Node> env_get_multi(const MetaVarEnv& env, std::string_view name);

// Stores the text of a transformed variable. A multi-line text is de-indented by the
// indentation of the line on which the source variable's node starts.
void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, std::string_view name, std::string text);

// The current text of a variable, borrowed from the document or the environment.
std::optional<std::string_view> env_var_text(const MetaVarEnv& env, const MetaVariable& variable);

// The document text from the start of the first node to the end of the last (separators
// between them included); the nodes must not be empty.
std::string_view nodes_text(const std::vector<Node>& nodes);

// Copies the captures of one name from `source` into `target` with bind-or-compare;
// false on a conflict with a different binding.
bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, std::string_view name);

// `merge_env_capture` for every name; stops at the first conflict, leaving the bindings
// made before it in `target`.
template <class Names>
bool merge_env_captures(const MetaVarEnv& source, MetaVarEnv& target, const Names& names) {
  for (const auto& name : names) {
    if (!merge_env_capture(source, target, std::string_view(name))) return false;
  }
  return true;
}

// A borrowed-or-owned environment. Reading never copies; the first write copies the borrowed
// environment into an owned one. The owned environment sits on the heap, so a view that
// borrows it stays valid when its owner view is moved.
class EnvView {
 public:
  // A view reading `borrowed`, which must outlive it.
  explicit EnvView(const MetaVarEnv& borrowed) : borrowed_(&borrowed) {}
  // A view that owns its environment from the start.
  static EnvView owning(MetaVarEnv env) {
    EnvView view;
    view.owned_ = std::make_unique<MetaVarEnv>(std::move(env));
    return view;
  }
  EnvView(EnvView&&) noexcept = default;
  EnvView& operator=(EnvView&&) noexcept = default;

  // A view that borrows what this view currently sees.
  EnvView borrow() const { return EnvView(get()); }

  const MetaVarEnv& get() const { return owned_ ? *owned_ : *borrowed_; }
  // Makes the view owned (copying on the first call) and gives the environment to write.
  MetaVarEnv& to_mut();
  bool is_owned() const { return owned_ != nullptr; }

  // Takes over what `child` wrote: an owned child replaces this view's environment; a child
  // that only read changes nothing.
  void commit(EnvView&& child);

  // The environment, copied out when borrowed.
  MetaVarEnv into_owned() &&;

 private:
  EnvView() = default;
  const MetaVarEnv* borrowed_ = nullptr;
  std::unique_ptr<MetaVarEnv> owned_;
};

// A successful match: the matched node and its captures, owned together.
struct NodeMatch {
  Node node;
  MetaVarEnv env;
};

}  // namespace norvel_core
