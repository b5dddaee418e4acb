// A multi-literal search automaton (Aho-Corasick, compiled to a dense table over byte classes):
// finds many plain byte strings in one pass over a text. Two searches: every occurrence of
// every pattern, overlapping ones included (in order of their ends), and the leftmost-first
// match (the earliest start; at one start, the pattern given first), as an alternation of the
// patterns would. Comparison is exact and case-sensitive. Built once, then immutable: a search
// keeps its state on the caller's stack, so any number of threads may search at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

struct LiteralAutomatonError {
  enum class Kind { EmptyPattern, TooLarge };
  Kind kind;
  std::size_t pattern = 0;  // the empty pattern's index
  // "pattern {} is empty" / "the patterns are too large for one automaton"
  std::string display() const;
};

class LiteralAutomaton {
 public:
  struct Match {
    std::uint32_t pattern;  // index in the list the automaton was built from
    std::size_t start;
    std::size_t end;
    friend bool operator==(const Match&, const Match&) = default;
  };

  // Patterns must be non-empty; duplicates are allowed (each reports its own matches).
  static std::expected<LiteralAutomaton, LiteralAutomatonError> build(std::span<const std::string> patterns);

  std::size_t pattern_count() const { return pattern_lengths_.size(); }

  // Calls `visit(Match)` for every occurrence of every pattern, overlapping ones included,
  // ordered by end; at one end the longer pattern first.
  template <class Visit>
  void for_each_overlapping(std::string_view text, Visit&& visit) const {
    std::uint32_t row = 0;  // the root's
    for (std::size_t end = 0; (end = next_output_end(text, end, row)) != kNoOutput;) {
      for (std::uint32_t s = row / class_count_; s != kNone; s = output_link_[s]) {
        for (std::uint32_t k = own_begin_[s]; k < own_begin_[s + 1]; ++k) {
          const std::uint32_t pattern = own_patterns_[k];
          visit(Match{pattern, end - pattern_lengths_[pattern], end});
        }
      }
    }
  }

  // The leftmost-first match that starts at or after `from`.
  std::optional<Match> find_leftmost_first(std::string_view text, std::size_t from = 0) const;
  // Successive non-overlapping leftmost-first matches, each search resuming at the previous end.
  std::vector<Match> find_all_leftmost_first(std::string_view text) const;

 private:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // Marks a step into a state where a pattern ends (the rest of a step is the state's row).
  static constexpr std::uint32_t kOutputStep = 0x80000000;

  static constexpr std::size_t kNoOutput = SIZE_MAX;

  LiteralAutomaton() = default;

  // Steps on from the state whose row is `row` over text[from..] up to the first state where a
  // pattern ends: its end offset, with `row` set to that state's; kNoOutput at the text's end.
  // Out of line, so that the tight loop keeps its state in registers.
  std::size_t next_output_end(std::string_view text, std::size_t from, std::uint32_t& row) const;

  std::array<std::uint16_t, 256> byte_classes_{};
  std::uint32_t class_count_ = 1;
  std::vector<std::uint32_t> transitions_;  // state * class_count_ + class -> state
  // The same transitions for the overlapping search: the target's row (state * class_count_),
  // with kOutputStep set when a pattern ends there.
  std::vector<std::uint32_t> steps_;
  std::vector<std::uint32_t> depth_;        // length of the text a state stands for
  std::vector<std::uint8_t> has_output_;    // a pattern ends in the state or along its output links
  std::vector<std::uint32_t> output_link_;  // nearest proper suffix state where a pattern ends
  std::vector<std::uint32_t>
      own_begin_;  // own_patterns_[own_begin_[s] .. own_begin_[s+1]): patterns ending exactly at s
  std::vector<std::uint32_t> own_patterns_;
  std::vector<std::uint32_t> leftmost_;  // per state: the pattern that ends here and starts earliest, lowest index
  std::vector<std::size_t> pattern_lengths_;
};

}  // namespace platform::regex
