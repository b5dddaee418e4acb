// Compiling the transformations of a rule core: the string form parsed, each source turned
// into a meta-variable of the document's language, and the list put in evaluation order
// (every transformation after the one whose result it reads).
#pragma once

#include <expected>
#include <map>
#include <string>

#include "norvel-config/transform.hpp"
#include "norvel-config/transform_error.hpp"
#include "norvel-language/support_lang.hpp"

namespace norvel_config {

// The `transform` mapping of a rule core, as read.
using TransformMap = std::map<std::string, Transformation, std::less<>>;

// A source that is not a single named meta-variable (`$`, the empty text, `$_`, `$$$`) is
// refused with `MalformedVar`: it has no name to read from.
std::expected<Transform, TransformError> compile_transformation(const TransformObject& object,
                                                                norvel_language::SupportLang lang);

// Every entry parsed (string form) and compiled, then ordered; the first failure wins.
std::expected<TransformList, TransformError> build_transform_list(const TransformMap& transforms,
                                                                  norvel_language::SupportLang lang);

}  // namespace norvel_config
