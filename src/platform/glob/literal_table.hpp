// Pattern positions filed under literal keys (names, suffixes, prefixes, paths), with a small
// bit filter in front of the hash table so that the lookups that fail (nearly all of them)
// rarely hash a key. Built once, then only read.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::glob {

class LiteralTable {
 public:
  // Files `pattern` under `key`; positions must be added in ascending order.
  void add(std::string_view key, std::uint32_t pattern) {
    auto found = map_.find(key);
    if (found == map_.end()) found = map_.emplace(std::string(key), std::vector<std::uint32_t>{}).first;
    found->second.push_back(pattern);
    filter_.set(slot(key));
    if (std::find(lengths_.begin(), lengths_.end(), key.size()) == lengths_.end()) {
      lengths_.insert(std::upper_bound(lengths_.begin(), lengths_.end(), key.size()), key.size());
    }
  }

  bool empty() const { return map_.empty(); }

  // The distinct lengths of the keys, ascending.
  std::span<const std::size_t> lengths() const { return lengths_; }

  // The positions filed under `key`, ascending; empty when there are none.
  std::span<const std::uint32_t> find(std::string_view key) const {
    if (!filter_.test(slot(key))) return {};
    const auto found = map_.find(key);
    if (found == map_.end()) return {};
    return found->second;
  }

 private:
  static constexpr std::size_t kFilterBits = 4096;

  // From the length and the two end bytes: cheap, and different for most names that differ.
  static std::size_t slot(std::string_view key) {
    const std::size_t first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
    const std::size_t last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return (key.size() * 977 + first * 31 + last * 7919) % kFilterBits;
  }

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::unordered_map<std::string, std::vector<std::uint32_t>, Hash, std::equal_to<>> map_;
  std::bitset<kFilterBits> filter_;
  std::vector<std::size_t> lengths_;
};

}  // namespace platform::glob
