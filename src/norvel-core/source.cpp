// SyntaxRoot ownership and the checked node text.
#include "norvel-core/source.hpp"

#include <atomic>

#include "platform/invariant.hpp"

namespace norvel_core {

SyntaxRootData::~SyntaxRootData() {
  if (tree) ts_tree_delete(tree);
}

SyntaxRoot::SyntaxRoot(std::string text, TSTree* tree) : data_(std::make_unique<SyntaxRootData>()) {
  static std::atomic<std::uint64_t> parses{0};
  data_->text = std::move(text);
  data_->tree = tree;
  data_->generation = parses.fetch_add(1, std::memory_order_relaxed) + 1;
}

Node SyntaxRoot::root() const { return Node(data_.get(), ts_tree_root_node(data_->tree)); }

namespace {
bool is_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}
}  // namespace

std::string_view Node::text() const { return slice(start_byte(), end_byte()); }

std::string_view Node::slice(std::size_t start, std::size_t end) const {
  const std::string_view all = root_->text;
  // The root holds validated UTF-8, so a range on character boundaries is valid text.
  if (start > end || end > all.size() || !is_char_boundary(all, start) || !is_char_boundary(all, end)) {
    platform::invariant_failure("invalid source text encoding");
  }
  return all.substr(start, end - start);
}

}  // namespace norvel_core
