// How findings, issues and reports show a path (`display_path`), and the language that
// extension rules are told for a path (`language_of_path`).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarvek_core {

// The path made relative to `base` when the base's components are a prefix of its components
// (the whole path otherwise), rebuilt from its components: a leading "/" for a root, "."
// components dropped, ".." and names kept, joined by single "/"; bytes that are not UTF-8
// become U+FFFD. A path equal to the base gives the empty text.
std::string display_path(std::string_view base, std::string_view path);

// A language that extension rules are told, with the file name extensions that mean it.
struct LanguageExtensions {
  std::string_view language;
  std::span<const std::string_view> extensions;
};

// "python" (py, pyi), "typescript" (ts, tsx, mts, cts), "javascript" (js, jsx, mjs, cjs), in
// this order, each with its extensions in this order.
std::span<const LanguageExtensions> language_table();

// The language of `language_table` whose extensions hold the text after the last "." anywhere
// in the path, compared exactly; none for any other text and for a path without ".".
std::optional<std::string_view> language_of_path(std::string_view path);

}  // namespace zarvek_core
