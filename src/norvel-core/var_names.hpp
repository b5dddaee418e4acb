// Meta-variable names as small integer ids. Every name is interned once, when the pattern or
// rule that uses it is compiled; matching then binds and compares ids only, and the name of an
// id is read without a lock.
//
// The table is process-wide and only grows: an id, once given, names the same text for the
// life of the process, so compiled patterns on every thread agree on it. Interning takes a
// lock (it happens when patterns are built, or when a caller binds by a name never seen
// before); `var_name` takes none.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvel_core {

enum class VarId : std::uint32_t {};

// The id of `name`, giving it the next free id the first time.
VarId intern_var(std::string_view name);

// The name an id was given; borrowed from the table, valid for the life of the process.
std::string_view var_name(VarId id);

}  // namespace norvel_core
