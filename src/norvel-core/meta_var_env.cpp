// Bind-or-compare, transformed texts, variable texts and merging of environments.
#include "norvel-core/meta_var_env.hpp"

#include "norvel-core/node_equal.hpp"
#include "norvel-core/replacer.hpp"

namespace norvel_core {
namespace {

// Linear scan over one flat list; the bind functions append only after finding no entry with the
// id, so the first hit is the only one. The pointer leads into the list and must not be kept
// across a bind that may grow it.
template <class Binding>
const Binding* find_id(std::span<const Binding> bindings, VarId id) {
  for (const Binding& binding : bindings) {
    if (binding.id == id) return &binding;
  }
  return nullptr;
}

// Turns each stored id into its name rather than interning `name`, so asking for an unknown name
// adds nothing to the intern table.
template <class Binding>
const Binding* find_name(std::span<const Binding> bindings, std::string_view name) {
  for (const Binding& binding : bindings) {
    if (var_name(binding.id) == name) return &binding;
  }
  return nullptr;
}

template <class Binding, std::size_t N>
std::span<const Binding> all(const platform::SmallVector<Binding, N>& bindings) {
  return {bindings.begin(), bindings.size()};
}

// The n-th named nodes of both runs are equal, and both have as many named nodes.
bool named_nodes_equal(const NodeRun& a, const NodeRun& b) {
  NodeRun::Walk left = a.walk();
  NodeRun::Walk right = b.walk();
  // Skips anonymous nodes such as separators, so the runs `a , b` and `a b` give the same sequence
  // to compare.
  const auto next_named = [](NodeRun::Walk& walk) {
    std::optional<Node> node = walk.next();
    while (node && !node->is_named()) node = walk.next();
    return node;
  };
  while (true) {
    const std::optional<Node> x = next_named(left);
    const std::optional<Node> y = next_named(right);
    // Equal only if both walks end together: for `a` against `a , b` the second round gives none
    // and `b`, so the result is false.
    if (!x || !y) return !x && !y;
    if (!node_equal(*x, *y)) return false;
  }
}

}  // namespace

NodeRun NodeRun::list(std::vector<Node> nodes) {
  NodeRun run;
  run.form_ = Form::List;
  // The size has to be read before `nodes` is moved away below.
  run.count_ = static_cast<std::uint32_t>(nodes.size());
  if (!nodes.empty()) run.list_ = std::make_shared<const std::vector<Node>>(std::move(nodes));
  return run;
}

std::optional<Node> NodeRun::Walk::next() {
  // Checked before anything else, because an empty run may hold a null node or no list at all.
  if (taken_ == run_->count_) return std::nullopt;
  const std::uint32_t index = taken_++;
  switch (run_->form_) {
    case Form::One: return run_->node_;
    case Form::List: return (*run_->list_)[index];
    case Form::Children:
      // The cursor is taken on the first call only. With `first_` 2 it goes to child 0 and then
      // two siblings on, to child 2; each later call moves a single sibling, so a walk costs one
      // pass over the children.
      if (!cursor_) {
        cursor_.emplace(run_->node_);
        (*cursor_)->goto_first_child();
        for (std::uint32_t i = 0; i < run_->first_; ++i) (*cursor_)->goto_next_sibling();
      } else {
        (*cursor_)->goto_next_sibling();
      }
      return (*cursor_)->current();
  }
  return std::nullopt;
}

std::vector<Node> NodeRun::to_vector() const {
  std::vector<Node> nodes;
  nodes.reserve(count_);
  Walk nodes_of = walk();
  while (auto node = nodes_of.next()) nodes.push_back(*node);
  return nodes;
}

std::optional<Node> NodeRun::front() const {
  Walk nodes_of = walk();
  return nodes_of.next();
}

std::optional<std::string_view> NodeRun::text() const {
  Walk nodes_of = walk();
  const std::optional<Node> first = nodes_of.next();
  if (!first) return std::nullopt;
  // For a run of one node the loop adds nothing and the text is that node's own.
  Node last = *first;
  while (auto node = nodes_of.next()) last = *node;
  const std::string_view source = first->source();
  return source.substr(first->start_byte(), last.end_byte() - first->start_byte());
}

std::string_view nodes_text(const std::vector<Node>& nodes) {
  const std::string_view source = nodes.front().source();
  const std::size_t start = nodes.front().start_byte();
  return source.substr(start, nodes.back().end_byte() - start);
}

// `listed_` is left out because pointers returned by `multi` belong to the environment that built
// them; the copy builds its own lists on request.
MetaVarEnv::MetaVarEnv(const MetaVarEnv& other)
    : singles_(other.singles_), multis_(other.multis_), transformed_(other.transformed_) {}

MetaVarEnv& MetaVarEnv::operator=(const MetaVarEnv& other) {
  if (this != &other) {
    singles_ = other.singles_;
    multis_ = other.multis_;
    transformed_ = other.transformed_;
    // The cached lists describe the bindings just replaced; if kept, `multi` would find them by id
    // and return the old nodes.
    listed_.clear();
  }
  return *this;
}

std::optional<Node> MetaVarEnv::single(VarId id) const {
  const SingleBinding* found = find_id(all(singles_), id);
  return found ? std::optional<Node>(found->node) : std::nullopt;
}

std::optional<Node> MetaVarEnv::single(std::string_view name) const {
  const SingleBinding* found = find_name(all(singles_), name);
  return found ? std::optional<Node>(found->node) : std::nullopt;
}

// Points into `multis_`, so it is good only until another multi capture is bound or the
// environment is moved or assigned.
const NodeRun* MetaVarEnv::multi_run(VarId id) const {
  const MultiBinding* found = find_id(all(multis_), id);
  return found ? &found->run : nullptr;
}

const NodeRun* MetaVarEnv::multi_run(std::string_view name) const {
  const MultiBinding* found = find_name(all(multis_), name);
  return found ? &found->run : nullptr;
}

const std::vector<Node>* MetaVarEnv::multi(std::string_view name) const {
  const MultiBinding* found = find_name(all(multis_), name);
  if (found == nullptr) return nullptr;
  for (const auto& listed : listed_) {
    if (listed->id == found->id) return &listed->nodes;
  }
  // Each list sits in its own allocation, so growing `listed_` moves only the owning pointers and
  // lists handed out earlier keep their address.
  listed_.push_back(std::make_unique<Listed>(Listed{found->id, found->run.to_vector()}));
  return &listed_.back()->nodes;
}

std::optional<std::string_view> MetaVarEnv::transformed(VarId id) const {
  const TransformedBinding* found = find_id(std::span<const TransformedBinding>(transformed_), id);
  return found ? std::optional<std::string_view>(found->text) : std::nullopt;
}

std::optional<std::string_view> MetaVarEnv::transformed(std::string_view name) const {
  const TransformedBinding* found = find_name(std::span<const TransformedBinding>(transformed_), name);
  return found ? std::optional<std::string_view>(found->text) : std::nullopt;
}

std::optional<VarId> MetaVarEnv::id_of(std::string_view name) const {
  if (const auto* found = find_name(all(singles_), name)) return found->id;
  if (const auto* found = find_name(all(multis_), name)) return found->id;
  if (const auto* found = find_name(std::span<const TransformedBinding>(transformed_), name)) return found->id;
  return std::nullopt;
}

bool env_bind_single(MetaVarEnv& env, VarId id, const Node& node) {
  for (MetaVarEnv::SingleBinding& binding : env.singles_) {
    if (binding.id != id) continue;
    if (!node_equal(binding.node, node)) return false;
    // The newest equal node replaces the old one, so later comparisons, text and indentation refer
    // to the latest occurrence.
    binding.node = node;
    return true;
  }
  env.singles_.push_back({id, node});
  return true;
}

bool env_bind_single(MetaVarEnv& env, std::string_view name, const Node& node) {
  return env_bind_single(env, intern_var(name), node);
}

bool env_bind_multi(MetaVarEnv& env, VarId id, NodeRun nodes) {
  for (MetaVarEnv::MultiBinding& binding : env.multis_) {
    if (binding.id != id) continue;
    if (!named_nodes_equal(binding.run, nodes)) return false;
    binding.run = std::move(nodes);
    for (const auto& listed : env.listed_) {
      // Assigns into the existing vector instead of replacing the entry, which keeps pointers from
      // `multi` valid and lets them show the new run.
      if (listed->id == id) listed->nodes = binding.run.to_vector();
    }
    return true;
  }
  env.multis_.push_back({id, std::move(nodes)});
  return true;
}

bool env_bind_multi(MetaVarEnv& env, std::string_view name, std::vector<Node> nodes) {
  // A single node is stored inside the run itself, which spares the shared heap list.
  NodeRun run = nodes.size() == 1 ? NodeRun::one(nodes.front()) : NodeRun::list(std::move(nodes));
  return env_bind_multi(env, intern_var(name), std::move(run));
}

std::vector<Node> env_get_multi(const MetaVarEnv& env, std::string_view name) {
  const NodeRun* run = env.multi_run(name);
  return run ? run->to_vector() : std::vector<Node>{};
}

void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, VarId id, std::string text) {
  // Stays empty for an uncaptured source, an unbound name or an empty run; the text is then stored
  // as given.
  std::optional<Node> anchor;
  if (const auto* capture = std::get_if<MetaVariable::Capture>(&source.value)) {
    anchor = env.single(capture->name);
  } else if (const auto* multi = std::get_if<MetaVariable::MultiCapture>(&source.value)) {
    if (const NodeRun* run = env.multi_run(multi->name)) anchor = run->front();
  }
  if (anchor && text.find('\n') != std::string::npos) {
    const std::size_t indent = indentation_at(anchor->source(), anchor->start_byte());
    CowText moved = reindent_lines(0, text, indent);
    // A borrowed result means the text needs no change, and it may view `text` itself, so only an
    // owned result is moved in.
    if (moved.is_owned()) text = std::move(moved).into_string();
  }
  // Unlike the binds, this overwrites an earlier text without comparing.
  for (MetaVarEnv::TransformedBinding& binding : env.transformed_) {
    if (binding.id == id) {
      binding.text = std::move(text);
      return;
    }
  }
  env.transformed_.push_back({id, std::move(text)});
}

void env_insert_transformed(MetaVarEnv& env, const MetaVariable& source, std::string_view name, std::string text) {
  env_insert_transformed(env, source, intern_var(name), std::move(text));
}

std::optional<std::string_view> env_var_text(const MetaVarEnv& env, const MetaVariable& variable) {
  if (const auto* multi = std::get_if<MetaVariable::MultiCapture>(&variable.value)) {
    const NodeRun* run = env.multi_run(multi->name);
    // An empty run gives none, just like an unbound name.
    return run ? run->text() : std::nullopt;
  }
  if (const auto* capture = std::get_if<MetaVariable::Capture>(&variable.value)) {
    // A captured node takes precedence over a transformed text of the same name.
    if (auto node = env.single(capture->name)) return node->text();
    return env.transformed(capture->name);
  }
  return std::nullopt;
}

// Only the first kind found is merged, in the order single, multi, transformed. The two binds can
// report a conflict; storing a transformed text cannot.
bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, VarId id) {
  if (auto node = source.single(id)) return env_bind_single(target, id, *node);
  // An empty run is passed over, so `target` gains no multi binding from it and cannot conflict
  // with it.
  if (const NodeRun* run = source.multi_run(id); run && !run->empty()) return env_bind_multi(target, id, *run);
  if (auto text = source.transformed(id)) {
    // The anchor is looked up in `target`; if no node is bound there under this id, the text is
    // copied without another shift.
    env_insert_transformed(target, MetaVariable{MetaVariable::Capture{std::string(var_name(id)), false}}, id,
                           std::string(*text));
  }
  return true;
}

bool merge_env_capture(const MetaVarEnv& source, MetaVarEnv& target, std::string_view name) {
  // a name that the source does not bind adds nothing
  const std::optional<VarId> id = source.id_of(name);
  return !id || merge_env_capture(source, target, *id);
}

MetaVarEnv EnvView::into_owned() && {
  // Moves the environment out, so the view should not be read afterwards; a borrowed one is copied
  // and its owner keeps its bindings.
  if (owned_) return std::move(*owned_);
  return *borrowed_;
}

}  // namespace norvel_core
