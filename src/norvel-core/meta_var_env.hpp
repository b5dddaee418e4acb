// The captures of one match (`MetaVarEnv`), the copy-on-write view through which matchers
// write them (`EnvView`), bind-or-compare, merging, and `NodeMatch`.
//
// Captures are kept by meta-variable id (see var_names.hpp) in small flat lists that live
// inside the environment, and a multi capture made by the matcher is a run of sibling
// positions: binding, copying and discarding the captures of a match attempt touch no heap.
// Every operation is also offered by name; names are looked up through the intern table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/source.hpp"
#include "norvel-core/var_names.hpp"
#include "platform/small_vector.hpp"

namespace norvel_core {

// The nodes of a multi capture, in order. The matcher binds a run of consecutive children of
// one parent by its positions, so nothing is copied; a caller may bind any list of nodes.
class NodeRun {
 public:
  // The empty run.
  NodeRun() : node_(nullptr, TSNode{}) {}
  // `count` children of `parent` (named and anonymous alike) from position `first` on.
  static NodeRun children(const Node& parent, std::uint32_t first, std::uint32_t count) {
    return NodeRun(Form::Children, parent, first, count);
  }
  static NodeRun one(const Node& node) { return NodeRun(Form::One, node, 0, 1); }
  static NodeRun list(std::vector<Node> nodes);

  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // A single pass over the nodes.
  class Walk {
   public:
    std::optional<Node> next();

   private:
    friend class NodeRun;
    explicit Walk(const NodeRun& run) : run_(&run) {}
    const NodeRun* run_;
    std::optional<ScratchCursor> cursor_;
    std::uint32_t taken_ = 0;
  };
  Walk walk() const { return Walk(*this); }

  std::vector<Node> to_vector() const;
  std::optional<Node> front() const;
  // The document text from the start of the first node to the end of the last (separators
  // between them included); none when the run is empty.
  std::optional<std::string_view> text() const;

 private:
  enum class Form : std::uint8_t { Children, One, List };
  NodeRun(Form form, const Node& node, std::uint32_t first, std::uint32_t count)
      : node_(node), first_(first), count_(count), form_(form) {}

  Node node_;  // the parent (Children) or the node (One)
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
  Form form_ = Form::One;
  std::shared_ptr<const std::vector<Node>> list_;  // for List
};

class MetaVarEnv {
 public:
  struct SingleBinding {
    VarId id;
    Node node;
    Node value() const { return node; }
  };
  struct MultiBinding {
    VarId id;
    NodeRun run;
    const NodeRun& value() const { return run; }
  };
  struct TransformedBinding {
    VarId id;
    std::string text;
    std::string_view value() const { return text; }
  };

  // The bindings of one kind as pairs of name and value.
  template <class Binding>
  class Bindings {
   public:
    using Value = decltype(std::declval<const Binding&>().value());
    class Iterator {
     public:
      explicit Iterator(const Binding* at) : at_(at) {}
      std::pair<std::string_view, Value> operator*() const { return {var_name(at_->id), at_->value()}; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const Iterator&) const = default;

     private:
      const Binding* at_;
    };
    explicit Bindings(std::span<const Binding> items) : items_(items) {}
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Iterator begin() const { return Iterator(items_.data()); }
    Iterator end() const { return Iterator(items_.data() + items_.size()); }

   private:
    std::span<const Binding> items_;
  };

  MetaVarEnv() = default;
  // Copies the bindings; the lists handed out by `multi` stay with the original.
  MetaVarEnv(const MetaVarEnv& other);
  MetaVarEnv& operator=(const MetaVarEnv& other);
  MetaVarEnv(MetaVarEnv&&) noexcept = default;
  MetaVarEnv& operator=(MetaVarEnv&&) noexcept = default;

  // The node of a single capture, if bound.
  std::optional<Node> single(VarId id) const;
  std::optional<Node> single(std::string_view name) const;
  // The run of a multi capture, if bound (possibly empty).
  const NodeRun* multi_run(VarId id) const;
  const NodeRun* multi_run(std::string_view name) const;
  // The list of a multi capture, if bound (possibly empty). It is built on the first request
  // and stays valid, following later binds of the name, while the environment lives.
  const std::vector<Node>* multi(std::string_view name) const;
  // The text of a transformed variable, if computed.
  std::optional<std::string_view> transformed(VarId id) const;
  std::optional<std::string_view> transformed(std::string_view name) const;

  // The id under which `name` is bound in any of the three lists; none when it is not.
  std::optional<VarId> id_of(std::string_view name) const;

  Bindings<SingleBinding> singles() const { return Bindings<SingleBinding>({singles_.begin(), singles_.size()}); }
  Bindings<MultiBinding> multis() const { return Bindings<MultiBinding>({multis_.begin(), multis_.size()}); }
  Bindings<TransformedBinding> transformed_vars() const { return Bindings<TransformedBinding>(transformed_); }

 private:
  friend bool env_bind_single(MetaVarEnv& env, VarId id, const Node& node);
  friend bool env_bind_multi(MetaVarEnv& env, VarId id, NodeRun nodes);
  friend void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, VarId id, std::string text);

  struct Listed {
    VarId id;
    std::vector<Node> nodes;
  };

  platform::SmallVector<SingleBinding, 4> singles_;
  platform::SmallVector<MultiBinding, 2> multis_;
  std::vector<TransformedBinding> transformed_;
  mutable std::vector<std::unique_ptr<Listed>> listed_;
};

// Bind-or-compare of a single capture: an unbound name is bound; a bound one must hold a node
// equal to `node` (and then takes `node`), else the bind fails and nothing changes.
bool env_bind_single(MetaVarEnv& env, VarId id, const Node& node);
bool env_bind_single(MetaVarEnv& env, std::string_view name, const Node& node);

// Bind-or-compare of a multi capture; bound lists are compared on their named nodes only.
bool env_bind_multi(MetaVarEnv& env, VarId id, NodeRun nodes);
bool env_bind_multi(MetaVarEnv& env, std::string_view name, std::vector<Node> nodes);

// A copy of the list bound to `name`; empty when unbound.
std::vector<Node> env_get_multi(const MetaVarEnv& env, std::string_view name);

// Stores the text of a transformed variable. A multi-line text is de-indented by the
// indentation of the line on which the source variable's node starts.
void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, VarId id, std::string text);
void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, std::string_view name, std::string text);

// The current text of a variable, borrowed from the document or the environment.
std::optional<std::string_view> env_var_text(const MetaVarEnv& env, const MetaVariable& variable);

// The document text from the start of the first node to the end of the last (separators
// between them included); the nodes must not be empty.
std::string_view nodes_text(const std::vector<Node>& nodes);

// Copies the captures of one name from `source` into `target` with bind-or-compare;
// false on a conflict with a different binding.
bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, VarId id);
bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, std::string_view name);

// `merge_env_capture` for every name (or id); stops at the first conflict, leaving the
// bindings made before it in `target`.
template <class Names>
bool merge_env_captures(const MetaVarEnv& source, MetaVarEnv& target, const Names& names) {
  for (const auto& name : names) {
    if (!merge_env_capture(source, target, name)) return false;
  }
  return true;
}

// A borrowed-or-owned environment. Reading never copies; the first write copies the borrowed
// environment into one the view holds itself (no heap: the captures live inside it). A view
// that borrows another view's environment must not outlive that view or see it moved.
class EnvView {
 public:
  // A view reading `borrowed`, which must outlive it.
  explicit EnvView(const MetaVarEnv& borrowed) : borrowed_(&borrowed) {}
  // A view that owns its environment from the start.
  static EnvView owning(MetaVarEnv env) {
    EnvView view;
    view.owned_.emplace(std::move(env));
    return view;
  }
  EnvView(EnvView&&) noexcept = default;
  EnvView& operator=(EnvView&&) noexcept = default;

  // A view that borrows what this view currently sees.
  EnvView borrow() const { return EnvView(get()); }

  const MetaVarEnv& get() const { return owned_ ? *owned_ : *borrowed_; }
  // Makes the view owned (copying on the first call) and gives the environment to write.
  MetaVarEnv& to_mut() {
    if (!owned_) owned_.emplace(*borrowed_);
    return *owned_;
  }
  bool is_owned() const { return owned_.has_value(); }

  // Takes over what `child` wrote: an owned child replaces this view's environment; a child
  // that only read changes nothing.
  void commit(EnvView&& child) {
    if (child.owned_) owned_ = std::move(child.owned_);
  }

  // The environment, copied out when borrowed.
  MetaVarEnv into_owned() &&;

 private:
  EnvView() = default;
  const MetaVarEnv* borrowed_ = nullptr;
  std::optional<MetaVarEnv> owned_;
};

// A successful match: the matched node and its captures, owned together.
struct NodeMatch {
  Node node;
  MetaVarEnv env;
};

}  // namespace norvel_core
