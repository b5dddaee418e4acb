// Code-point sets for the rule regex dialect, computed with ICU: Perl classes in Unicode and
// ASCII form, Unicode properties by name, POSIX classes, case closure and the set algebra of
// bracket classes.
#pragma once

#include <optional>
#include <string_view>

#include "platform/regex/ast.hpp"

namespace platform::regex {

enum class PerlClass { Digit, Space, Word };

// \d \s \w: Unicode (Nd; White_Space; Alphabetic, M, Nd, Pc, Join_Control) or ASCII.
const CodePointSet& perl_class(PerlClass kind, bool unicode);
// \p{name}: a general category, script or binary property (ICU's loose name matching,
// "Script=Greek" and "sc:Greek" forms); none for an unknown name.
std::optional<CodePointSet> unicode_property(std::string_view name);
// [:alpha:] and the other ASCII classes; none for an unknown name.
std::optional<CodePointSet> posix_class(std::string_view name);

CodePointSet set_union(const CodePointSet& a, const CodePointSet& b);
CodePointSet set_intersection(const CodePointSet& a, const CodePointSet& b);
CodePointSet set_difference(const CodePointSet& a, const CodePointSet& b);
CodePointSet set_symmetric_difference(const CodePointSet& a, const CodePointSet& b);
// Every scalar value (surrogates excluded) not in `a`.
CodePointSet set_complement(const CodePointSet& a);
// `a` with every simple case variant of its members; ASCII letters only when `unicode` is off.
CodePointSet case_closure(const CodePointSet& a, bool unicode);
// The set of all scalar values except surrogates.
const CodePointSet& all_scalars();

}  // namespace platform::regex
