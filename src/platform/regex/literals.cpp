// Prefix-literal extraction: each node gives a literal set (or "unbounded"), concatenation
// multiplies sets out while their literals are exact, and every set is kept within the limits
// by cutting literals to shorter prefixes.
#include "platform/regex/literals.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/text/utf8.hpp"

namespace platform::regex {
namespace {

using LiteralSet = std::optional<std::vector<PrefixLiteral>>;

// A product of two sets larger than this is not formed: the left literals stay prefixes.
constexpr std::size_t kProductLimit = 10000;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The longest prefix of at most `limit` bytes that ends on a character boundary; the first
// character whole when even that is longer.
std::size_t cut_point(const std::string& bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  std::size_t cut = limit;
  while (cut > 0 && is_continuation(bytes[cut])) --cut;
  if (cut > 0) return cut;
  cut = 1;
  while (cut < bytes.size() && is_continuation(bytes[cut])) ++cut;
  return cut;
}

class Extractor {
 public:
  explicit Extractor(const LiteralLimits& limits) : limits_(limits) {}

  LiteralSet of(const RegexNode& node) {
    return std::visit([&](const auto& value) { return of_value(value); }, node.value);
  }

  // Cuts long literals, merges duplicates and shrinks the set to its size limit.
  LiteralSet tidy(std::vector<PrefixLiteral> set) {
    cut_all(set, limits_.literal_bytes);
    merge_duplicates(set);
    std::size_t longest = 0;
    for (const PrefixLiteral& literal : set) longest = std::max(longest, literal.bytes.size());
    while (set.size() > limits_.set_size && longest > 1) {
      longest /= 2;
      cut_all(set, longest);
      merge_duplicates(set);
    }
    if (set.size() > limits_.set_size) return std::nullopt;
    return set;
  }

 private:
  static std::vector<PrefixLiteral> just_empty() { return {PrefixLiteral{"", true}}; }

  static void make_inexact(std::vector<PrefixLiteral>& set) {
    for (PrefixLiteral& literal : set) literal.exact = false;
  }

  static void cut_all(std::vector<PrefixLiteral>& set, std::size_t limit) {
    for (PrefixLiteral& literal : set) {
      const std::size_t cut = cut_point(literal.bytes, limit);
      if (cut < literal.bytes.size()) {
        literal.bytes.resize(cut);
        literal.exact = false;
      }
    }
  }

  // Keeps the first of equal literals; it stays exact only when all of them were.
  static void merge_duplicates(std::vector<PrefixLiteral>& set) {
    std::unordered_map<std::string, std::size_t> first;
    std::vector<PrefixLiteral> merged;
    merged.reserve(set.size());
    for (PrefixLiteral& literal : set) {
      auto [it, fresh] = first.try_emplace(literal.bytes, merged.size());
      if (fresh) {
        merged.push_back(std::move(literal));
      } else {
        merged[it->second].exact = merged[it->second].exact && literal.exact;
      }
    }
    set = std::move(merged);
  }

  // `left` followed by `right`: exact literals of the left are extended by every literal of the
  // right; inexact ones already end where the knowledge ends.
  LiteralSet concat(std::vector<PrefixLiteral> left, const LiteralSet& right) {
    const auto exact_count = static_cast<std::size_t>(
        std::count_if(left.begin(), left.end(), [](const PrefixLiteral& l) { return l.exact; }));
    if (!right || exact_count * right->size() > kProductLimit) {
      make_inexact(left);
      return tidy(std::move(left));
    }
    std::vector<PrefixLiteral> product;
    for (PrefixLiteral& literal : left) {
      if (!literal.exact) {
        product.push_back(std::move(literal));
        continue;
      }
      for (const PrefixLiteral& next : *right) product.push_back(PrefixLiteral{literal.bytes + next.bytes, next.exact});
    }
    return tidy(std::move(product));
  }

  LiteralSet of_value(const RegexNode::Empty&) { return just_empty(); }
  LiteralSet of_value(const RegexNode::Assertion&) { return just_empty(); }
  LiteralSet of_value(const RegexNode::Literal& literal) {
    return std::vector<PrefixLiteral>{PrefixLiteral{utf8_encode(literal.code_point), true}};
  }
  LiteralSet of_value(const RegexNode::Class& cls) {
    std::size_t count = 0;
    for (const CodePointRange& range : cls.set) {
      count += static_cast<std::size_t>(range.last - range.first) + 1;
      if (count > limits_.class_size) return std::nullopt;
    }
    std::vector<PrefixLiteral> set;
    for (const CodePointRange& range : cls.set) {
      for (char32_t c = range.first; c <= range.last; ++c) set.push_back(PrefixLiteral{utf8_encode(c), true});
    }
    return set;
  }
  LiteralSet of_value(const RegexNode::Group& group) { return of(*group.child); }
  LiteralSet of_value(const RegexNode::Concat& concat_node) {
    LiteralSet acc = just_empty();
    for (const RegexNodePtr& child : concat_node.children) {
      if (std::none_of(acc->begin(), acc->end(), [](const PrefixLiteral& l) { return l.exact; })) break;
      acc = concat(std::move(*acc), of(*child));
      if (!acc) return std::nullopt;
    }
    return acc;
  }
  LiteralSet of_value(const RegexNode::Alternation& alternation) {
    std::vector<PrefixLiteral> set;
    for (const RegexNodePtr& child : alternation.children) {
      LiteralSet branch = of(*child);
      if (!branch) return std::nullopt;
      set.insert(set.end(), std::make_move_iterator(branch->begin()), std::make_move_iterator(branch->end()));
    }
    return tidy(std::move(set));
  }
  LiteralSet of_value(const RegexNode::Repetition& repetition) {
    LiteralSet once = of(*repetition.child);
    if (!once) return std::nullopt;
    const bool fixed = repetition.max && *repetition.max == repetition.min;
    if (repetition.min == 0) {
      // nothing, or one or more copies: the literals of the first copy, the empty literal last
      std::vector<PrefixLiteral> set = std::move(*once);
      if (!(repetition.max && *repetition.max <= 1)) make_inexact(set);
      set.push_back(PrefixLiteral{"", true});
      return tidy(std::move(set));
    }
    const std::size_t copies = std::min<std::size_t>(repetition.min, limits_.repetitions);
    LiteralSet acc = just_empty();
    for (std::size_t k = 0; k < copies && acc; ++k) acc = concat(std::move(*acc), once);
    if (!acc) return std::nullopt;
    if (!fixed || repetition.min > limits_.repetitions) make_inexact(*acc);
    return acc;
  }

  const LiteralLimits& limits_;
};

}  // namespace

std::optional<std::vector<PrefixLiteral>> prefix_literals(const RegexAst& ast, const LiteralLimits& limits) {
  if (!ast.root) return std::nullopt;
  Extractor extractor(limits);
  LiteralSet set = extractor.of(*ast.root);
  if (!set) return std::nullopt;
  return extractor.tidy(std::move(*set));
}

}  // namespace platform::regex
