// The tree-sitter grammars of the build: the language handle of each language with a grammar,
// and the lookups of named node kinds and field names in it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvel-language/support_lang.hpp"

struct TSLanguage;

namespace norvel_language {

// An owned reference to a grammar's tree-sitter language, released with ts_language_delete.
class LanguageHandle {
 public:
  LanguageHandle() = default;
  explicit LanguageHandle(const TSLanguage* language) : language_(language) {}
  LanguageHandle(const LanguageHandle&) = delete;
  LanguageHandle& operator=(const LanguageHandle&) = delete;
  LanguageHandle(LanguageHandle&& other) noexcept : language_(other.release()) {}
  LanguageHandle& operator=(LanguageHandle&& other) noexcept;
  ~LanguageHandle();

  const TSLanguage* get() const { return language_; }
  explicit operator bool() const { return language_ != nullptr; }
  // Gives up ownership without releasing.
  const TSLanguage* release() {
    const TSLanguage* language = language_;
    language_ = nullptr;
    return language;
  }

 private:
  const TSLanguage* language_ = nullptr;
};

// The grammar's language of a language with a grammar. For the others the program stops:
// the loader refuses their rules before anything asks for a grammar.
LanguageHandle ts_language_of(SupportLang lang);

// The kind id of a named node kind; 0 when the grammar has no such named kind.
// "ERROR" gives 65535, the kind id of error nodes.
std::uint16_t kind_id_of_name(SupportLang lang, std::string_view kind);

inline constexpr std::uint16_t kErrorKindId = 65535;

// A field name that the grammar does not know.
struct InvalidField {
  std::string name;
  // "Relational rule contains invalid field {}."
  std::string display() const;
};

// The id of a field name: none for no name, an error for a name the grammar lacks.
std::expected<std::optional<std::uint16_t>, InvalidField> field_id_of_name(SupportLang lang,
                                                                           std::optional<std::string_view> field);

}  // namespace norvel_language
