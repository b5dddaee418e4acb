// "file-size-guard": a warning from `warn` lines on and an error from `max` lines on.
#pragma once

#include <cstdint>
#include <map>

#include "platform/toml/value.hpp"
#include "zarvek-core/native/native_rule.hpp"

namespace zarvek_core {

class FileSizeGuard final : public NativeRule {
 public:
  FileSizeGuard(std::uint64_t warn, std::uint64_t max) : warn_(warn), max_(max) {}
  std::string_view id() const override { return "file-size-guard"; }
  zarvek_catalog::Needs needs() const override { return zarvek_catalog::Needs::Bytes; }
  void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const override;

  std::uint64_t warn() const { return warn_; }
  std::uint64_t max() const { return max_; }

 private:
  std::uint64_t warn_;
  std::uint64_t max_;
};

// `warn` and `max` from the options of those names when they are non-negative integers;
// otherwise 400 and 700, without a message.
FileSizeGuard file_size_guard_from_options(const std::map<std::string, platform::toml::TomlValue>& options);

// The line feeds of `bytes`, plus one when the last byte is not a line feed; 0 for no bytes.
std::uint64_t count_lines(std::string_view bytes);

}  // namespace zarvek_core
