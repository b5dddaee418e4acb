// Path globs of rule documents, joined into one set of expressions.
#include "platform/glob/glob_set.hpp"

#include <utility>

#include "platform/text/utf8.hpp"

namespace platform::glob {

std::expected<void, GlobError> GlobSet::Builder::add(std::string_view glob, bool case_insensitive) {
  auto tokens = parse_glob(glob, GlobDialect::PathGlob);
  if (!tokens) return std::unexpected(tokens.error());
  expressions_.push_back(glob_expression(*tokens, GlobDialect::PathGlob, case_insensitive));
  return {};
}

std::expected<GlobSet, GlobError> GlobSet::Builder::build() && {
  // With no globs nothing is compiled, and the set holds no expressions at all, which `is_match`
  // answers with false.
  if (expressions_.empty()) return GlobSet(std::nullopt);
  // The expressions are moved out, so the builder is spent after this call, which is why it must
  // be called on an rvalue.
  auto compiled = regex::RegexSet::compile(std::move(expressions_));
  if (!compiled) return std::unexpected(GlobError{compiled.error().message});
  return GlobSet(std::move(*compiled));
}

bool GlobSet::is_match(std::string_view path) const {
  if (!expressions_) return false;
  if (is_valid_utf8(path)) return expressions_->any_match(path);
  // Ill-formed bytes are replaced before matching; a valid path is matched above without a copy.
  return expressions_->any_match(utf8_lossy(path));
}

}  // namespace platform::glob
