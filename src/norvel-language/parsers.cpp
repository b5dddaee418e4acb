// Grammar handles of the fifteen languages with a grammar, and kind and field lookups.
#include "norvel-language/parsers.hpp"

#include <tree_sitter/api.h>

#include "platform/invariant.hpp"

extern "C" {
// The grammars are C code, so these names need C linkage to be found at link time. The linker does
// not compare signatures, so each declaration must match its grammar's own definition.
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_c(void);
const TSLanguage* tree_sitter_css(void);
const TSLanguage* tree_sitter_go(void);
const TSLanguage* tree_sitter_hcl(void);
const TSLanguage* tree_sitter_html(void);
const TSLanguage* tree_sitter_java(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_json(void);
const TSLanguage* tree_sitter_lua(void);
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_tsx(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_yaml(void);
}

namespace norvel_language {

// The handle's own language is released before the other's is taken over. Without the self check,
// a handle moved onto itself would delete its language and then keep the dead pointer.
LanguageHandle& LanguageHandle::operator=(LanguageHandle&& other) noexcept {
  if (this != &other) {
    if (language_) ts_language_delete(language_);
    language_ = other.release();
  }
  return *this;
}

// A handle that was moved from or released holds null and deletes nothing here.
LanguageHandle::~LanguageHandle() {
  if (language_) ts_language_delete(language_);
}

namespace {

// The pointer is borrowed: the caller takes its own reference before wrapping it in a handle.
// Because of the default case, a language added to the enum but not here stops the program at run
// time.
const TSLanguage* grammar_of(SupportLang lang) {
  switch (lang) {
    case SupportLang::Bash: return tree_sitter_bash();
    case SupportLang::C: return tree_sitter_c();
    case SupportLang::Css: return tree_sitter_css();
    case SupportLang::Go: return tree_sitter_go();
    case SupportLang::Hcl: return tree_sitter_hcl();
    case SupportLang::Html: return tree_sitter_html();
    case SupportLang::Java: return tree_sitter_java();
    case SupportLang::JavaScript: return tree_sitter_javascript();
    case SupportLang::Json: return tree_sitter_json();
    case SupportLang::Lua: return tree_sitter_lua();
    case SupportLang::Python: return tree_sitter_python();
    case SupportLang::Rust: return tree_sitter_rust();
    case SupportLang::Tsx: return tree_sitter_tsx();
    case SupportLang::TypeScript: return tree_sitter_typescript();
    case SupportLang::Yaml: return tree_sitter_yaml();
    default:
      platform::invariant_failure("not implemented: tree-sitter parser is not implemented when feature flag is off.");
  }
}

}  // namespace

// The copy takes the reference that the handle's destructor later gives back.
LanguageHandle ts_language_of(SupportLang lang) { return LanguageHandle(ts_language_copy(grammar_of(lang))); }

std::uint16_t kind_id_of_name(SupportLang lang, std::string_view kind) {
  const LanguageHandle language = ts_language_of(lang);
  // The last argument asks for named kinds only, so a token such as "(" gives 0. The length is
  // passed along, so the view needs no terminating null.
  return ts_language_symbol_for_name(language.get(), kind.data(), static_cast<uint32_t>(kind.size()), true);
}

std::string InvalidField::display() const { return "Relational rule contains invalid field " + name + "."; }

std::expected<std::optional<std::uint16_t>, InvalidField> field_id_of_name(SupportLang lang,
                                                                           std::optional<std::string_view> field) {
  if (!field) return std::nullopt;
  const LanguageHandle language = ts_language_of(lang);
  const TSFieldId id =
      ts_language_field_id_for_name(language.get(), field->data(), static_cast<uint32_t>(field->size()));
  // tree-sitter numbers fields from 1, so 0 can only mean an unknown name. The error copies the
  // name and so outlives the caller's view.
  if (id == 0) return std::unexpected(InvalidField{std::string(*field)});
  return id;
}

}  // namespace norvel_language
