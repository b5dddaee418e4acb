// Recognition of meta-variables in text and the substitution of `$` per language.
#include "norvel-core/meta_var.hpp"

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/core.h>

namespace norvel_core {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_upper(c) || is_digit(c) || c == '_'; }

bool all_name_chars(std::string_view text) {
  for (char c : text) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> MetaVariable::captured_name() const {
  if (const auto* capture = std::get_if<Capture>(&value)) return capture->name;
  if (const auto* multi = std::get_if<MultiCapture>(&value)) return multi->name;
  return std::nullopt;
}


// Texts are UTF-8 and an encoded character is never a prefix of another, so comparing the
// encoded sigil byte for byte is comparing characters. Names are ASCII only, so any
// non-ASCII byte in a name rejects it.
std::optional<MetaVariable> parse_meta_var(std::string_view text, char32_t sigil) {
  const std::string one = platform::utf8_encode(sigil);
  const std::string three = one + one + one;
  if (text == three) return MetaVariable{MetaVariable::Multiple{}};
  if (text.starts_with(three)) {
    const std::string_view rest = text.substr(three.size());
    if (!all_name_chars(rest)) return std::nullopt;
    if (rest.front() == '_') return MetaVariable{MetaVariable::Multiple{}};
    return MetaVariable{MetaVariable::MultiCapture{std::string(rest)}};
  }
  if (!text.starts_with(one) || text.size() == one.size()) return std::nullopt;
  std::string_view name = text.substr(one.size());
  bool named = true;
  if (name.starts_with(one)) {
    name.remove_prefix(one.size());
    named = false;
    if (name.empty()) return std::nullopt;
  }
  if (!(is_upper(name.front()) || name.front() == '_') || !all_name_chars(name)) return std::nullopt;
  if (name.front() == '_') return MetaVariable{MetaVariable::Dropped{named}};
  return MetaVariable{MetaVariable::Capture{std::string(name), named}};
}

std::vector<std::uint32_t> meta_var_run_ends(std::string_view text, char32_t sigil) {
  const std::string one = platform::utf8_encode(sigil);
  std::vector<std::uint32_t> ends(text.size() + 1);
  ends[text.size()] = static_cast<std::uint32_t>(text.size());
  for (std::size_t i = text.size(); i > 0; --i) {
    const char c = text[i - 1];
    const bool may_hold = is_name_char(c) || one.find(c) != std::string::npos;
    ends[i - 1] = may_hold ? ends[i] : static_cast<std::uint32_t>(i - 1);
  }
  return ends;
}

// `$` is ASCII, so the walk can go byte by byte: the bytes of a multi-byte character are
// never `$`, and its first byte is what ends a pending run.
std::string substitute_sigils(std::string_view text, char32_t replacement) {
  const std::string sigil = platform::utf8_encode(replacement);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t run = 0;
  const auto emit_run = [&](bool substitute) {
    for (std::size_t i = 0; i < run; ++i) out += substitute ? std::string_view(sigil) : std::string_view("$");
    run = 0;
  };
  for (char c : text) {
    if (c == '$') {
      ++run;
      continue;
    }
    emit_run(is_upper(c) || c == '_' || run == 3);
    out += c;
  }
  emit_run(run == 3);
  return out;
}

CowText preprocess_pattern(norvel_language::SupportLang lang, std::string_view text) {
  const char32_t sigil = norvel_language::meta_var_char(lang);
  if (sigil == U'$') return CowText::borrowed(text);
  return CowText::owned(substitute_sigils(text, sigil));
}

std::string MalformedVar::display() const {
  return fmt::format("source `{}` should be $-prefixed.", platform::reader::one_line(source));
}

std::expected<MetaVariable, MalformedVar> transform_source_var(std::string_view source,
                                                               norvel_language::SupportLang lang) {
  const CowText prepared = preprocess_pattern(lang, source);
  if (auto var = parse_meta_var(prepared.view(), norvel_language::meta_var_char(lang))) return *std::move(var);
  return std::unexpected(MalformedVar{std::string(source)});
}

}  // namespace norvel_core
