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

// The path with its spelling settled by its text alone, without asking the file system: empty
// and "." components dropped, a name followed by ".." dropped with it, ".." right after a root
// dropped; the ".." components a relative path begins with are kept, so a path that leaves
// its base still does. A leading "/" stays; no trailing "/". "." and "a/.." give the empty text.
std::string lexically_normal_path(std::string_view path);

// Whether the path is lexically normal and holds no ".." component: then
// `lexically_normal_path` gives it back unchanged, and so does a join of it below a normal
// folder.
bool is_lexically_normal_path(std::string_view path);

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
