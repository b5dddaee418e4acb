// Candidate kinds: a bit set indexed by node-kind id. A rule's candidate kinds are optional:
// absent means any kind may match, a present empty set means none can.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace norvel_config {

class KindSet {
 public:
  KindSet() = default;
  void insert(std::uint16_t kind) {
    const std::size_t word = kind / 64;
    if (word >= words_.size()) words_.resize(word + 1, 0);
    words_[word] |= std::uint64_t{1} << (kind % 64);
  }
  // A kind beyond the set's length is not a member.
  bool contains(std::uint16_t kind) const {
    const std::size_t word = kind / 64;
    return word < words_.size() && (words_[word] >> (kind % 64) & 1) != 0;
  }
  // The members, ascending.
  std::vector<std::uint16_t> ids() const {
    std::vector<std::uint16_t> out;
    for (std::size_t word = 0; word < words_.size(); ++word) {
      for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<std::uint16_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
      }
    }
    return out;
  }
  bool empty() const {
    for (std::uint64_t w : words_) {
      if (w != 0) return false;
    }
    return true;
  }
  // Word by word; the shorter set counts as extended with zero bits.
  static KindSet intersection(const KindSet& a, const KindSet& b) {
    KindSet out;
    out.words_.resize(std::min(a.words_.size(), b.words_.size()));
    for (std::size_t i = 0; i < out.words_.size(); ++i) out.words_[i] = a.words_[i] & b.words_[i];
    return out;
  }
  static KindSet union_of(const KindSet& a, const KindSet& b) {
    KindSet out = a.words_.size() >= b.words_.size() ? a : b;
    const KindSet& other = a.words_.size() >= b.words_.size() ? b : a;
    for (std::size_t i = 0; i < other.words_.size(); ++i) out.words_[i] |= other.words_[i];
    return out;
  }
  friend bool operator==(const KindSet& a, const KindSet& b) {
    const std::size_t n = std::max(a.words_.size(), b.words_.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t x = i < a.words_.size() ? a.words_[i] : 0;
      const std::uint64_t y = i < b.words_.size() ? b.words_[i] : 0;
      if (x != y) return false;
    }
    return true;
  }

 private:
  std::vector<std::uint64_t> words_;
};

}  // namespace norvel_config
