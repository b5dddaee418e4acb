// The closed set of languages the pattern engine knows: their names, file extensions and
// meta-variable characters, and the lookups by name and by path.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvel_language {

enum class SupportLang : std::uint8_t {
  Bash,
  C,
  Cpp,
  CSharp,
  Css,
  Dart,
  Go,
  Elixir,
  Haskell,
  Hcl,
  Html,
  Java,
  JavaScript,
  Json,
  Kotlin,
  Lua,
  Markdown,
  Nix,
  Php,
  Python,
  Ruby,
  Rust,
  Scala,
  Solidity,
  Swift,
  Tsx,
  TypeScript,
  Yaml,
};

inline constexpr std::size_t kSupportLangCount = 28;

// Every language in lookup order (value order, except that Elixir comes before Go).
std::span<const SupportLang> support_langs();

// The value name written when a language is serialized ("Bash", "TypeScript", ...).
std::string_view support_lang_name(SupportLang lang);

// The names a rule document may give for the language, in table order.
std::span<const std::string_view> support_lang_aliases(SupportLang lang);

// The file extensions (without the dot) assigned to the language, in table order.
std::span<const std::string_view> support_lang_extensions(SupportLang lang);

// True for the fifteen languages whose grammar is part of the build.
bool has_grammar(SupportLang lang);

// A name that no language lists; keeps its own copy of the name.
struct UnknownLanguage {
  std::string name;
};

// Finds a language by one of its names, folding ASCII letters to lower case on both sides.
std::expected<SupportLang, UnknownLanguage> support_lang_from_name(std::string_view name);

// Finds a language by the extension of a path's last component; none when the path has no
// usable extension or no language lists it. Extensions compare case-sensitively.
std::optional<SupportLang> support_lang_from_path(std::string_view path);

// The character that stands for `$` when pattern text of the language is parsed.
char32_t meta_var_char(SupportLang lang);

}  // namespace norvel_language
