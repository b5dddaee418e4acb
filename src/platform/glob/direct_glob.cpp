// Compiling glob tokens into the shared pools and matching a path against one glob.
#include "platform/glob/direct_glob.hpp"

#include <optional>

#include "platform/invariant.hpp"
#include "platform/text/utf8.hpp"

namespace platform::glob {

namespace {

using Kind = GlobToken::Kind;

// The byte after the code point that starts at `at` (the text is valid UTF-8).
std::size_t after_code_point(std::string_view text, std::size_t at) {
  // The first byte is passed over unseen, so `at` must lie below the size; the bytes 10xxxxxx
  // after it belong to the same code point, so a two-byte character at 0 gives 2.
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

bool in_ranges(std::span<const CharRange> ranges, char32_t c) {
  for (const CharRange& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

}  // namespace

// The components are views into the caller's text, which must stay alive and unchanged while this
// object is asked. Clearing keeps the vector's capacity for the next path.
void SplitPath::assign(std::string_view path) {
  text_ = path;
  components_.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      // The piece after the last "/" is pushed even when empty, so there is one component more
      // than there are slashes: "a/" gives "a" and "", and an empty path gives one empty
      // component.
      components_.push_back(path.substr(start));
      return;
    }
    components_.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

void DirectGlobs::push(OpKind kind, std::uint32_t size, std::uint32_t at) { ops_.push_back(Op{kind, size, at}); }

std::uint32_t DirectGlobs::add(std::span<const GlobToken> tokens) {
  const std::size_t first = ops_.size();
  std::uint32_t least_bytes = 0;
  // `parse_glob` reads "**" only as a whole component: the segment that it closes is empty or
  // ends with "/", and a separator follows it unless it ends the glob
  const auto closes_segment = [&] {
    return ops_.size() == first || ops_.back().kind == OpKind::Separator || ops_.back().kind == OpKind::AnyDepth;
  };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const GlobToken& token = tokens[k];
    switch (token.kind) {
      case Kind::Literal: {
        // an escaped "/" is a separator like any other
        std::string_view text = token.text;
        while (true) {
          const std::size_t slash = text.find('/');
          const std::string_view piece = text.substr(0, slash);
          if (!piece.empty()) {
            // The operation records the pool's size as its offset, so it must be pushed before the
            // bytes are appended.
            push(OpKind::Literal, static_cast<std::uint32_t>(piece.size()),
                 static_cast<std::uint32_t>(literals_.size()));
            literals_.append(piece);
            least_bytes += static_cast<std::uint32_t>(piece.size());
          }
          if (slash == std::string_view::npos) break;
          push(OpKind::Separator);
          ++least_bytes;
          text.remove_prefix(slash + 1);
        }
        break;
      }
      case Kind::Separator:
        push(OpKind::Separator);
        ++least_bytes;
        break;
      case Kind::Star: push(OpKind::Star); break;
      case Kind::AnyChar:
        if (ops_.size() > first && ops_.back().kind == OpKind::AnyChars) {
          ++ops_.back().size;
        } else {
          push(OpKind::AnyChars, 1);
        }
        // A code point takes at least one byte, so one is the bound that holds for any text:
        // "a?/b" needs 4 bytes at least.
        ++least_bytes;
        break;
      case Kind::Class:
        push(token.negated ? OpKind::NegatedClass : OpKind::Class, static_cast<std::uint32_t>(token.ranges.size()),
             static_cast<std::uint32_t>(ranges_.size()));
        ranges_.insert(ranges_.end(), token.ranges.begin(), token.ranges.end());
        ++least_bytes;
        break;
      case Kind::AnyDepth:
        if (!closes_segment() || (k + 1 < tokens.size() && tokens[k + 1].kind != Kind::Separator)) {
          invariant_failure("a `**` glob token that is not a whole component");
        }
        if (k + 1 == tokens.size()) {
          push(OpKind::Rest);
        } else {
          push(OpKind::AnyDepth);
          ++k;  // the separator after it belongs to it
        }
        break;
    }
  }
  globs_.push_back(
      Glob{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(ops_.size() - first), least_bytes});
  return static_cast<std::uint32_t>(globs_.size() - 1);
}

bool DirectGlobs::step_matches(const Op& op, std::string_view name, std::size_t& at) const {
  switch (op.kind) {
    case OpKind::Literal: {
      const std::string_view literal(literals_.data() + op.at, op.size);
      if (name.substr(at).starts_with(literal)) {
        at += literal.size();
        return true;
      }
      return false;
    }
    case OpKind::AnyChars:
      for (std::uint32_t n = 0; n < op.size; ++n) {
        if (at >= name.size()) return false;
        at = after_code_point(name, at);
      }
      return true;
    case OpKind::Class:
    case OpKind::NegatedClass: {
      if (at >= name.size()) return false;
      const char32_t c = next_code_point(name, at);
      // One comparison serves both kinds: a class wants the code point inside its ranges, a
      // negated class wants it outside. `at` has already moved past it, which the caller drops on
      // failure because it passed a copy.
      return in_ranges(std::span(ranges_).subspan(op.at, op.size), c) == (op.kind == OpKind::Class);
    }
    default: return false;
  }
}

bool DirectGlobs::component_matches(std::span<const Op> ops, std::string_view name) const {
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star_p;  // the operation after the last star met
  std::size_t star_t = 0;             // where that star's run ends for now
  while (true) {
    if (p == ops.size()) {
      if (t == name.size()) return true;
    } else if (ops[p].kind == OpKind::Star) {
      // The place to resume from is kept, and the star first takes nothing. For "*ab" on "aab",
      // "a" fits at 0 but "b" fails at 1; the star then takes one "a" and "ab" fits from 1 to the
      // end. A later star replaces this record, as any extra text can go to it instead of an
      // earlier one.
      star_p = ++p;
      star_t = t;
      if (p == ops.size()) return true;  // a last star takes the rest of the name
      continue;
    } else if (std::size_t at = t; step_matches(ops[p], name, at)) {
      t = at;
      ++p;
      continue;
    }
    // the last star takes one more code point, and the rest starts again after it
    if (!star_p || star_t >= name.size()) return false;
    star_t = after_code_point(name, star_t);
    t = star_t;
    p = *star_p;
  }
}

// Fits one name to each run of operations between separators, so the caller must pass exactly one
// name more than the segment has separators. An empty run fits only an empty name.
bool DirectGlobs::segment_fits(std::span<const Op> segment, std::span<const std::string_view> names) const {
  std::size_t start = 0;
  for (const std::string_view name : names) {
    std::size_t end = start;
    while (end < segment.size() && segment[end].kind != OpKind::Separator) ++end;
    if (!component_matches(segment.subspan(start, end - start), name)) return false;
    start = end + 1;
  }
  return true;
}

bool DirectGlobs::matches(std::uint32_t index, const SplitPath& path) const {
  const Glob& glob = globs_[index];
  if (path.text().size() < glob.least_bytes) return false;
  const std::span<const Op> ops(ops_.data() + glob.first, glob.count);
  // A closing literal must also end the path, so most paths are refused here without walking the
  // components. A literal holds no "/", so this compares bytes of the last component only.
  if (!ops.empty() && ops.back().kind == OpKind::Literal &&
      !path.text().ends_with(std::string_view(literals_.data() + ops.back().at, ops.back().size))) {
    return false;
  }
  const std::span<const std::string_view> names = path.components();
  std::size_t next = 0;  // the first component that the next segment may take
  std::size_t start = 0;
  bool first = true;
  while (true) {
    std::size_t end = start;
    std::size_t separators = 0;
    while (end < ops.size() && ops[end].kind != OpKind::AnyDepth && ops[end].kind != OpKind::Rest) {
      if (ops[end].kind == OpKind::Separator) ++separators;
      ++end;
    }
    const std::span<const Op> segment = ops.subspan(start, end - start);
    if (end == ops.size()) {
      // the last segment takes the last components; the first one alone takes them all
      const std::size_t count = separators + 1;
      if (names.size() < next + count || (first && names.size() != count)) return false;
      return segment_fits(segment, names.last(count));
    }
    // a segment before a `**` is whole components, each followed by a "/"
    const std::size_t count = separators;
    if (count > 0) {
      // The segment ends with the separator that stood before the `**`, which `add` insists on;
      // dropping it leaves `count` components joined by `count - 1` separators, as `segment_fits`
      // needs.
      const std::span<const Op> body = segment.first(segment.size() - 1);
      bool placed = false;
      for (std::size_t j = next; j + count < names.size(); ++j) {
        if (segment_fits(body, names.subspan(j, count))) {
          next = j + count;
          placed = true;
          break;
        }
        // No `**` stands before the first segment, so it may be tried only at the start of the
        // path.
        if (first) break;
      }
      if (!placed) return false;
    }
    if (ops[end].kind == OpKind::Rest) return true;
    first = false;
    start = end + 1;
  }
}

std::size_t expression_cost(std::span<const GlobToken> tokens) {
  // The sum starts from a fixed 4; "*.txt" then comes to 4 + 9 + 4 = 17.
  std::size_t cost = 4;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const GlobToken& token = tokens[k];
    switch (token.kind) {
      case Kind::Literal: cost += token.text.size(); break;
      case Kind::Separator: cost += 1; break;
      case Kind::Star: cost += 9; break;
      case Kind::AnyChar: cost += 8; break;
      case Kind::Class:
        // A plain class costs only its ranges, so `[a-z]` adds 1 and `[!a-z]` adds 9 + 1 + 1 = 11.
        // A range that ends beyond ASCII counts 8, as it needs multi-byte sequences.
        cost += token.negated ? 9 + token.ranges.size() : 0;
        for (const CharRange& range : token.ranges) cost += range.last < 0x80 ? 1 : 8;
        break;
      case Kind::AnyDepth: cost += k + 1 == tokens.size() ? 3 : 12; break;
    }
  }
  return cost;
}

}  // namespace platform::glob
