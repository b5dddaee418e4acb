// The leaves of a parsed text (`ParsedLeaves`): what a reader of a text's tokens needs from its
// parse, kept as plain values so that the tree itself can be dropped. A pattern keeps the leaves
// of the parse it was built from, so that whoever reads its tokens later needs no parse of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "norvel-core/source.hpp"

namespace norvel_core {

// One leaf, in 16 bytes: a deep pattern has millions of them.
struct ParsedLeaf {
  static constexpr std::uint32_t kNoParent = 0x7fffffff;
  std::uint32_t start = 0;  // byte range in the text, never empty
  std::uint32_t end = 0;
  std::uint32_t parent : 31 = kNoParent;  // the index of its parent in `ParsedLeaves::parents`
  std::uint32_t named : 1 = 0;
  std::uint16_t kind_id = 0;          // the kind as the tree names it (aliases applied)
  std::uint16_t grammar_kind_id = 0;  // the kind the grammar made it as
};

struct ParsedLeaves {
  std::string text;                // the parsed text
  bool has_error = false;          // the parse holds an error or a missing node
  std::vector<ParsedLeaf> leaves;  // every leaf of non-zero width, in text order
  // the byte ranges of the nodes that are parents of leaves
  std::vector<std::pair<std::uint32_t, std::uint32_t>> parents;
};

// Shown each node of a walk of a parse, in preorder, with its depth below the root (the root's
// is 0): for a reader that needs the tree's nodes as well as its leaves, in the same walk.
class ParseWalkVisitor {
 public:
  virtual void visit(TSNode node, std::uint32_t depth) = 0;

 protected:
  ~ParseWalkVisitor() = default;
};

// The leaves of `root`, walked with a cursor: no recursion, however deep the tree.
ParsedLeaves parsed_leaves(const SyntaxRoot& root);
// The same, showing `visitor` every node of the walk on the way.
ParsedLeaves parsed_leaves(const SyntaxRoot& root, ParseWalkVisitor& visitor);

}  // namespace norvel_core
