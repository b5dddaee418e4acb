// The static language table and its lookups.
#include "norvel-language/support_lang.hpp"

#include <array>

#include "platform/text/utf8.hpp"

namespace norvel_language {
namespace {

using Names = std::span<const std::string_view>;

// Names, aliases and extensions are views into the constant arrays below, which last as long as
// the program, so what the lookups hand out from a row never dangles.
struct LangRow {
  SupportLang lang;
  std::string_view name;
  Names aliases;
  Names extensions;
  char32_t meta_char;
  bool grammar;
};

// Beyond ASCII: two bytes in UTF-8, so code that swaps it for the one-byte `$` changes the byte
// length of the text.
constexpr char32_t kMicro = U'\u00B5';
// U+10000, the first code point past the 16-bit range: four bytes in UTF-8. The C and Cpp rows use
// it.
constexpr char32_t kPrivate = U'\U00010000';

// N has to equal the number of strings given. Too many do not compile, but too few leave empty
// views at the end, and an empty alias would make support_lang_from_name("") return that language.
template <std::size_t N>
using Strs = std::array<std::string_view, N>;

// Name and extension lists, in the order the table gives them.
constexpr Strs<1> kBashNames{"bash"};
constexpr Strs<11> kBashExt{"bash", "bats", "cgi", "command", "env", "fcgi", "ksh", "sh", "tmux", "tool", "zsh"};
constexpr Strs<1> kCNames{"c"};
// "h" is listed here and not under Cpp, so a header such as "util.h" is taken for C.
constexpr Strs<2> kCExt{"c", "h"};
constexpr Strs<4> kCppNames{"cc", "c++", "cpp", "cxx"};
constexpr Strs<8> kCppExt{"cc", "hpp", "cpp", "c++", "hh", "cxx", "cu", "ino"};
constexpr Strs<2> kCSharpNames{"cs", "csharp"};
constexpr Strs<1> kCSharpExt{"cs"};
constexpr Strs<1> kCssNames{"css"};
constexpr Strs<2> kCssExt{"css", "scss"};
constexpr Strs<1> kDartNames{"dart"};
constexpr Strs<1> kDartExt{"dart"};
constexpr Strs<2> kGoNames{"go", "golang"};
constexpr Strs<1> kGoExt{"go"};
constexpr Strs<2> kElixirNames{"ex", "elixir"};
constexpr Strs<2> kElixirExt{"ex", "exs"};
constexpr Strs<2> kHaskellNames{"hs", "haskell"};
constexpr Strs<1> kHaskellExt{"hs"};
constexpr Strs<1> kHclNames{"hcl"};
constexpr Strs<5> kHclExt{"hcl", "nomad", "tf", "tfvars", "workflow"};
constexpr Strs<1> kHtmlNames{"html"};
constexpr Strs<3> kHtmlExt{"html", "htm", "xhtml"};
constexpr Strs<1> kJavaNames{"java"};
constexpr Strs<1> kJavaExt{"java"};
constexpr Strs<3> kJsNames{"javascript", "js", "jsx"};
// "jsx" belongs to JavaScript, whereas "tsx" is a language of its own with its own row.
constexpr Strs<4> kJsExt{"cjs", "js", "mjs", "jsx"};
constexpr Strs<1> kJsonNames{"json"};
constexpr Strs<1> kJsonExt{"json"};
constexpr Strs<2> kKotlinNames{"kotlin", "kt"};
constexpr Strs<3> kKotlinExt{"kt", "ktm", "kts"};
constexpr Strs<1> kLuaNames{"lua"};
constexpr Strs<1> kLuaExt{"lua"};
constexpr Strs<2> kMarkdownNames{"markdown", "md"};
constexpr Strs<2> kMarkdownExt{"markdown", "md"};
constexpr Strs<1> kNixNames{"nix"};
constexpr Strs<1> kNixExt{"nix"};
constexpr Strs<1> kPhpNames{"php"};
constexpr Strs<1> kPhpExt{"php"};
constexpr Strs<2> kPythonNames{"py", "python"};
constexpr Strs<5> kPythonExt{"py", "py3", "pyi", "bzl", "bazel"};
constexpr Strs<2> kRubyNames{"rb", "ruby"};
constexpr Strs<3> kRubyExt{"rb", "rbw", "gemspec"};
constexpr Strs<2> kRustNames{"rs", "rust"};
constexpr Strs<1> kRustExt{"rs"};
constexpr Strs<1> kScalaNames{"scala"};
constexpr Strs<3> kScalaExt{"scala", "sc", "sbt"};
constexpr Strs<2> kSolidityNames{"sol", "solidity"};
constexpr Strs<1> kSolidityExt{"sol"};
constexpr Strs<1> kSwiftNames{"swift"};
constexpr Strs<1> kSwiftExt{"swift"};
constexpr Strs<1> kTsxNames{"tsx"};
constexpr Strs<1> kTsxExt{"tsx"};
constexpr Strs<2> kTsNames{"ts", "typescript"};
constexpr Strs<3> kTsExt{"ts", "cts", "mts"};
constexpr Strs<2> kYamlNames{"yaml", "yml"};
constexpr Strs<2> kYamlExt{"yaml", "yml"};

using enum SupportLang;

// Indexed by value.
const std::array<LangRow, kSupportLangCount> kTable{{
    {Bash, "Bash", kBashNames, kBashExt, U'$', true},
    {C, "C", kCNames, kCExt, kPrivate, true},
    {Cpp, "Cpp", kCppNames, kCppExt, kPrivate, false},
    {CSharp, "CSharp", kCSharpNames, kCSharpExt, kMicro, false},
    {Css, "Css", kCssNames, kCssExt, U'_', true},
    {Dart, "Dart", kDartNames, kDartExt, U'$', false},
    {Go, "Go", kGoNames, kGoExt, kMicro, true},
    {Elixir, "Elixir", kElixirNames, kElixirExt, kMicro, false},
    {Haskell, "Haskell", kHaskellNames, kHaskellExt, kMicro, false},
    {Hcl, "Hcl", kHclNames, kHclExt, kMicro, true},
    {Html, "Html", kHtmlNames, kHtmlExt, U'z', true},
    {Java, "Java", kJavaNames, kJavaExt, U'$', true},
    {JavaScript, "JavaScript", kJsNames, kJsExt, U'$', true},
    {Json, "Json", kJsonNames, kJsonExt, U'$', true},
    {Kotlin, "Kotlin", kKotlinNames, kKotlinExt, kMicro, false},
    {Lua, "Lua", kLuaNames, kLuaExt, U'$', true},
    {Markdown, "Markdown", kMarkdownNames, kMarkdownExt, U'$', false},
    {Nix, "Nix", kNixNames, kNixExt, U'_', false},
    {Php, "Php", kPhpNames, kPhpExt, kMicro, false},
    {Python, "Python", kPythonNames, kPythonExt, kMicro, true},
    {Ruby, "Ruby", kRubyNames, kRubyExt, kMicro, false},
    {Rust, "Rust", kRustNames, kRustExt, kMicro, true},
    {Scala, "Scala", kScalaNames, kScalaExt, U'$', false},
    {Solidity, "Solidity", kSolidityNames, kSolidityExt, U'$', false},
    {Swift, "Swift", kSwiftNames, kSwiftExt, kMicro, false},
    {Tsx, "Tsx", kTsxNames, kTsxExt, U'$', true},
    {TypeScript, "TypeScript", kTsNames, kTsExt, U'$', true},
    {Yaml, "Yaml", kYamlNames, kYamlExt, U'$', true},
}};

// Both lookups walk this list and return the first match. No name or extension is now listed under
// two languages, so the order shows only in support_langs(); a string added to a second language
// would go to the earlier one here. A language left out would be filled in as Bash (value 0) and
// could no longer be found by name or path.
constexpr std::array<SupportLang, kSupportLangCount> kLookupOrder{
    Bash,   C,   Cpp,      CSharp, Css, Dart,   Elixir, Go,   Haskell, Hcl,      Html,  Java, JavaScript, Json,
    Kotlin, Lua, Markdown, Nix,    Php, Python, Ruby,   Rust, Scala,   Solidity, Swift, Tsx,  TypeScript, Yaml,
};

// The position in the table selects the row, not its `lang` field, so the rows must stay in the
// order of the enum (Go before Elixir, unlike the lookup order). There is no bounds check: the
// value must be one of the enumerators.
const LangRow& row(SupportLang lang) { return kTable[static_cast<std::size_t>(lang)]; }

// Independent of the locale; bytes of multi-byte UTF-8 characters pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_fold(std::string_view a, std::string_view b) {
  // Folding ASCII never changes a length, so unequal sizes settle it, and the loop can index both
  // views.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The last plain component of a '/'-separated path, skipping empty and non-leading "."
// components; none for an empty path or one that ends in a root, "." or "..".
std::optional<std::string_view> last_component(std::string_view path) {
  std::optional<std::string_view> last;
  bool first = true;
  std::size_t pos = 0;
  // `<=` lets an empty path or a trailing '/' give one last empty part; `pos` then moves past the
  // end and the loop stops. For "src/main.rs/./" the parts after "main.rs" are skipped and
  // "main.rs" remains.
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view part = path.substr(pos, next - pos);
    if (first && next == 0) {
      last = std::nullopt;  // the root
    } else if (part.empty() || (part == "." && !first)) {
      // repeated or trailing separators and inner "." change nothing
    } else {
      // ".." is stored like a name, so "a/b.py/.." ends with ".." and gives none instead of
      // "b.py".
      last = part;
    }
    first = false;
    pos = next + 1;
  }
  if (!last || *last == "." || *last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::span<const SupportLang> support_langs() { return kLookupOrder; }
std::string_view support_lang_name(SupportLang lang) { return row(lang).name; }
std::span<const std::string_view> support_lang_aliases(SupportLang lang) { return row(lang).aliases; }
std::span<const std::string_view> support_lang_extensions(SupportLang lang) { return row(lang).extensions; }
// The lookups also return languages for which this is false, such as Cpp for "cpp", so finding a
// language does not mean it can be parsed.
bool has_grammar(SupportLang lang) { return row(lang).grammar; }
char32_t meta_var_char(SupportLang lang) { return row(lang).meta_char; }

std::expected<SupportLang, UnknownLanguage> support_lang_from_name(std::string_view name) {
  for (SupportLang lang : kLookupOrder) {
    for (std::string_view alias : row(lang).aliases) {
      if (equal_ascii_fold(alias, name)) return lang;
    }
  }
  return std::unexpected(UnknownLanguage{std::string(name)});
}

std::optional<SupportLang> support_lang_from_path(std::string_view path) {
  const auto name = last_component(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // A leading dot starts a name, not an extension: ".env" gives none, while "prod.env" gives Bash.
  // Only the last dot counts, so "page.html.py" is Python.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = name->substr(dot + 1);
  // Empty when the name ends in a dot, as in "notes.".
  if (ext.empty() || !platform::is_valid_utf8(ext)) return std::nullopt;
  for (SupportLang lang : kLookupOrder) {
    for (std::string_view known : row(lang).extensions) {
      if (known == ext) return lang;
    }
  }
  return std::nullopt;
}

}  // namespace norvel_language
