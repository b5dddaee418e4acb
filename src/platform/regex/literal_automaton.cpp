// Construction of the literal automaton (trie, failure links by breadth-first search, then the
// full transition table) and its leftmost-first search.
#include "platform/regex/literal_automaton.hpp"

#include <fmt/format.h>

#include <deque>

namespace platform::regex {

std::string LiteralAutomatonError::display() const {
  switch (kind) {
    case Kind::EmptyPattern: return fmt::format("pattern {} is empty", pattern);
    case Kind::TooLarge: return "the patterns are too large for one automaton";
  }
  return "";
}

std::expected<LiteralAutomaton, LiteralAutomatonError> LiteralAutomaton::build(std::span<const std::string> patterns) {
  LiteralAutomaton automaton;
  std::size_t total = 0;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    if (patterns[p].empty())
      return std::unexpected(LiteralAutomatonError{LiteralAutomatonError::Kind::EmptyPattern, p});
    total += patterns[p].size();
  }
  if (total >= kNone / 2 || patterns.size() >= kNone) {
    return std::unexpected(LiteralAutomatonError{LiteralAutomatonError::Kind::TooLarge, 0});
  }

  // Bytes that occur in no pattern share class 0; every other byte has a class of its own.
  std::array<bool, 256> used{};
  for (const std::string& pattern : patterns) {
    for (const char c : pattern) used[static_cast<unsigned char>(c)] = true;
  }
  automaton.class_count_ = 1;
  for (std::size_t b = 0; b < 256; ++b) {
    automaton.byte_classes_[b] = used[b] ? static_cast<std::uint16_t>(automaton.class_count_++) : 0;
  }
  const std::uint32_t classes = automaton.class_count_;

  // The trie, with kNone for a missing edge.
  std::vector<std::uint32_t>& next = automaton.transitions_;
  std::vector<std::uint32_t>& depth = automaton.depth_;
  std::vector<std::vector<std::uint32_t>> own(1);
  next.assign(classes, kNone);
  depth.assign(1, 0);
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    std::uint32_t state = kRoot;
    for (const char c : patterns[p]) {
      const std::size_t edge = state * classes + automaton.byte_classes_[static_cast<unsigned char>(c)];
      if (next[edge] == kNone) {
        const auto fresh = static_cast<std::uint32_t>(depth.size());
        next[edge] = fresh;
        next.resize(next.size() + classes, kNone);
        depth.push_back(depth[state] + 1);
        own.emplace_back();
      }
      state = next[edge];
    }
    own[state].push_back(static_cast<std::uint32_t>(p));
    automaton.pattern_lengths_.push_back(patterns[p].size());
  }
  const std::size_t states = depth.size();
  if (states * classes > kOutputStep) {
    return std::unexpected(LiteralAutomatonError{LiteralAutomatonError::Kind::TooLarge, 0});
  }

  // Failure links in breadth-first order turn the trie into a complete automaton: a missing edge
  // goes where the failure state's edge goes.
  std::vector<std::uint32_t> fail(states, kRoot);
  automaton.output_link_.assign(states, kNone);
  std::deque<std::uint32_t> queue;
  for (std::uint32_t c = 0; c < classes; ++c) {
    std::uint32_t& target = next[c];
    if (target == kNone) {
      target = kRoot;
    } else {
      queue.push_back(target);
    }
  }
  while (!queue.empty()) {
    const std::uint32_t state = queue.front();
    queue.pop_front();
    const std::uint32_t f = fail[state];
    automaton.output_link_[state] = own[f].empty() ? automaton.output_link_[f] : f;
    for (std::uint32_t c = 0; c < classes; ++c) {
      std::uint32_t& target = next[state * classes + c];
      if (target == kNone) {
        target = next[f * classes + c];
      } else {
        fail[target] = next[f * classes + c];
        queue.push_back(target);
      }
    }
  }

  automaton.own_begin_.reserve(states + 1);
  automaton.has_output_.assign(states, 0);
  automaton.leftmost_.assign(states, kNone);
  for (std::size_t s = 0; s < states; ++s) {
    automaton.own_begin_.push_back(static_cast<std::uint32_t>(automaton.own_patterns_.size()));
    automaton.own_patterns_.insert(automaton.own_patterns_.end(), own[s].begin(), own[s].end());
    automaton.has_output_[s] = !own[s].empty() || automaton.output_link_[s] != kNone;
    // the longest pattern ending here starts earliest: the state's own patterns when it has
    // any (the lowest index first), else those of its output link
    if (!own[s].empty()) {
      automaton.leftmost_[s] = own[s].front();
    } else if (automaton.output_link_[s] != kNone) {
      automaton.leftmost_[s] = own[automaton.output_link_[s]].front();
    }
  }
  automaton.own_begin_.push_back(static_cast<std::uint32_t>(automaton.own_patterns_.size()));
  automaton.steps_.resize(next.size());
  for (std::size_t edge = 0; edge < next.size(); ++edge) {
    const std::uint32_t target = next[edge];
    automaton.steps_[edge] = target * classes | (automaton.has_output_[target] ? kOutputStep : 0);
  }
  return automaton;
}

std::size_t LiteralAutomaton::next_output_end(std::string_view text, std::size_t from, std::uint32_t& row) const {
  const std::uint16_t* const classes = byte_classes_.data();
  const std::uint32_t* const steps = steps_.data();
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t at = row;
  for (std::size_t i = from; i < text.size();) {
    const std::uint32_t step = steps[at + classes[bytes[i++]]];
    at = step & ~kOutputStep;
    if ((step & kOutputStep) != 0) {
      row = at;
      return i;
    }
  }
  row = at;
  return kNoOutput;
}

std::optional<LiteralAutomaton::Match> LiteralAutomaton::find_leftmost_first(std::string_view text,
                                                                             std::size_t from) const {
  std::optional<Match> best;
  std::uint32_t state = kRoot;
  for (std::size_t i = from; i < text.size(); ++i) {
    state = transitions_[state * class_count_ + byte_classes_[static_cast<unsigned char>(text[i])]];
    if (best) {
      // No match still in progress can start at or before the best start: it is final.
      if (i + 1 - depth_[state] > best->start) return best;
    }
    if (!has_output_[state]) continue;
    const std::uint32_t pattern = leftmost_[state];
    const Match candidate{pattern, i + 1 - pattern_lengths_[pattern], i + 1};
    if (!best || candidate.start < best->start) {
      best = candidate;
      continue;
    }
    if (candidate.start > best->start) continue;
    // The same start: the pattern given first wins. Shorter patterns ending here with that
    // start cannot exist (they would start later), so only the state's own patterns compete.
    if (candidate.pattern < best->pattern) best = candidate;
  }
  return best;
}

std::vector<LiteralAutomaton::Match> LiteralAutomaton::find_all_leftmost_first(std::string_view text) const {
  std::vector<Match> matches;
  std::size_t from = 0;
  while (auto match = find_leftmost_first(text, from)) {
    matches.push_back(*match);
    from = match->end;
  }
  return matches;
}

}  // namespace platform::regex
