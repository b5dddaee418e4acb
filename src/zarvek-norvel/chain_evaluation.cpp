// Chain verification: a depth-first search over states (links still to find, offset) whose
// steps are the link itself and the gaps; states are remembered per file as leading to a
// complete chain or not, so each is expanded at most once per file.
#include "zarvek-norvel/chain_evaluation.hpp"

#include <cstdint>
#include <unordered_map>

#include "zarvek-norvel/text_occurrences.hpp"
#include "zarvek-norvel/token_characters.hpp"

namespace zarvek_norvel {

namespace {

// A backslash that the grammars skip with what follows it: a line continuation (before a line
// feed, or a carriage return and a line feed), or in Bash an escaped blank. The length of the
// one that `rest` starts with, and of the one that `before` ends with; 0 for none.
std::size_t continuation_from(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '\\') return 0;
  if (rest.starts_with("\\\r\n")) return 3;
  return rest[1] == '\n' || rest[1] == ' ' || rest[1] == '\t' || rest[1] == '\v' || rest[1] == '\f' ? 2 : 0;
}

std::size_t continuation_before(std::string_view before) {
  if (before.ends_with("\\\r\n")) return 3;
  if (before.size() < 2 || before[before.size() - 2] != '\\') return 0;
  const char last = before.back();
  return last == '\n' || last == ' ' || last == '\t' || last == '\v' || last == '\f' ? 2 : 0;
}

enum class Outcome { Found, NotFound, Unknown };
enum class Direction { Forward, Backward };

struct State {
  std::size_t need;    // links still to find
  std::size_t offset;  // where the next one is looked for (forwards) or must end (backwards)
};

class Verifier {
 public:
  Verifier(const ChainMatcher& matcher, std::string_view text) : matcher_(matcher), text_(text), occurrences_(text) {}

  // Whether the chain is found around the anchor occurrence [start, end); an unsettled search counts as found.
  bool verify(std::size_t chain, std::size_t start, std::size_t end) {
    if (memos_.empty()) memos_.resize(matcher_.chains.size());
    if (search(chain, Direction::Forward, end) == Outcome::NotFound) return false;
    return search(chain, Direction::Backward, start) != Outcome::NotFound;
  }

 private:
  struct Frame {
    State state;
    std::size_t begin;  // its successors are arena_[next, end); arena_ is cut back to `begin` when it closes
    std::size_t next;
    std::size_t end;
  };
  struct Memo {
    std::unordered_map<std::uint64_t, bool> forward;  // state key -> leads to a complete chain
    std::unordered_map<std::uint64_t, bool> backward;
  };

  Outcome search(std::size_t chain_index, Direction direction, std::size_t offset) {
    const Chain& chain = matcher_.chains[chain_index];
    const std::size_t need = direction == Direction::Forward ? chain.links.size() - chain.anchor - 1 : chain.anchor;
    if (need == 0) return Outcome::Found;
    auto& memo = direction == Direction::Forward ? memos_[chain_index].forward : memos_[chain_index].backward;
    const std::uint64_t stride = chain.links.size() + 1;
    const auto key = [stride](const State& s) { return static_cast<std::uint64_t>(s.offset) * stride + s.need; };
    const auto settle_stack = [&](bool found) {
      for (const Frame& frame : frames_) memo[key(frame.state)] = found;
      frames_.clear();
      arena_.clear();
    };

    const State first{need, offset};
    if (const auto known = memo.find(key(first)); known != memo.end()) {
      return known->second ? Outcome::Found : Outcome::NotFound;
    }
    if (!open_frame(chain, direction, first)) return abandon();
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next == top.end) {
        memo[key(top.state)] = false;
        arena_.resize(top.begin);
        frames_.pop_back();
        continue;
      }
      const State successor = arena_[top.next++];
      if (successor.need == 0) {
        settle_stack(true);
        return Outcome::Found;
      }
      if (const auto known = memo.find(key(successor)); known != memo.end()) {
        if (!known->second) continue;
        settle_stack(true);
        return Outcome::Found;
      }
      if (!open_frame(chain, direction, successor)) return abandon();
    }
    return Outcome::NotFound;
  }

  // Leaves the states of an unsettled search unremembered: they may still lead somewhere.
  Outcome abandon() {
    frames_.clear();
    arena_.clear();
    return Outcome::Unknown;
  }

  bool open_frame(const Chain& chain, Direction direction, const State& state) {
    const std::size_t begin = arena_.size();
    const bool settled = direction == Direction::Forward ? forward_steps(chain, state) : backward_steps(chain, state);
    if (!settled) return false;
    frames_.push_back(Frame{state, begin, begin, arena_.size()});
    return true;
  }

  bool forward_steps(const Chain& chain, const State& state) {
    const std::size_t q = state.offset;
    const std::string& link = chain.links[chain.links.size() - state.need];
    const std::string_view rest = text_.substr(q);
    const TokenCharacters& characters = matcher_.token_characters;
    if (rest.starts_with(link) && characters.is_word_bounded(text_, q, q + link.size())) {
      arena_.push_back(State{state.need - 1, q + link.size()});
    }
    if (rest.empty()) return true;
    if (const std::size_t white = characters.white_run_from(text_, q); white > 0) {
      arena_.push_back(State{state.need, q + white});
    }
    if (const std::size_t skipped = characters.skipped_at(text_, q); skipped > 0) {
      arena_.push_back(State{state.need, q + skipped});
    }
    if (const std::size_t continuation = continuation_from(rest); continuation > 0) {
      arena_.push_back(State{state.need, q + continuation});
    }
    comment_ends_.clear();
    if (!comment_ends_at(matcher_.comment_syntax, occurrences_, q, comment_ends_)) return false;
    for (const std::size_t end : comment_ends_) {
      if (end > q) arena_.push_back(State{state.need, end});
    }
    for (const std::string& token : matcher_.tokens_by_first_byte[static_cast<unsigned char>(rest.front())]) {
      if (rest.starts_with(token)) arena_.push_back(State{state.need, q + token.size()});
    }
    return true;
  }

  bool backward_steps(const Chain& chain, const State& state) {
    const std::size_t p = state.offset;
    const std::string& link = chain.links[state.need - 1];
    const std::string_view before = text_.substr(0, p);
    const TokenCharacters& characters = matcher_.token_characters;
    if (before.ends_with(link) && characters.is_word_bounded(text_, p - link.size(), p)) {
      arena_.push_back(State{state.need - 1, p - link.size()});
    }
    if (p == 0) return true;
    if (const std::size_t white = characters.white_run_before(text_, p); white > 0) {
      arena_.push_back(State{state.need, p - white});
    }
    if (const std::size_t skipped = characters.skipped_before(text_, p); skipped > 0) {
      arena_.push_back(State{state.need, p - skipped});
    }
    if (const std::size_t continuation = continuation_before(before); continuation > 0) {
      arena_.push_back(State{state.need, p - continuation});
    }
    for (const std::string& token : matcher_.tokens_by_last_byte[static_cast<unsigned char>(before.back())]) {
      if (before.ends_with(token)) arena_.push_back(State{state.need, p - token.size()});
    }
    comment_starts_.clear();
    if (!comment_starts_ending_at(matcher_.comment_syntax, occurrences_, p, comment_starts_)) return false;
    for (const std::size_t start : comment_starts_) {
      if (start < p) arena_.push_back(State{state.need, start});
    }
    return true;
  }

  const ChainMatcher& matcher_;
  std::string_view text_;
  TextOccurrences occurrences_;
  std::vector<Memo> memos_;
  std::vector<Frame> frames_;
  std::vector<State> arena_;
  std::vector<std::size_t> comment_starts_;
  std::vector<std::size_t> comment_ends_;
};

}  // namespace

ChainEvaluation evaluate_chains(const ChainMatcher& matcher, std::string_view text) {
  ChainEvaluation evaluation;
  evaluation.satisfied.assign(matcher.chains.size(), false);
  if (!matcher.anchor_automaton) return evaluation;
  Verifier verifier(matcher, text);
  matcher.anchor_automaton->for_each_overlapping(text, [&](const platform::regex::LiteralAutomaton::Match& match) {
    if (!matcher.token_characters.is_word_bounded(text, match.start, match.end)) return;
    if (!verifier.verify(match.pattern, match.start, match.end)) return;
    evaluation.satisfied[match.pattern] = true;
    evaluation.anchor_hits.emplace_back(match.pattern, match.start);
  });
  return evaluation;
}

}  // namespace zarvek_norvel
