// The YAML scanner's state in a compact form. The scanner writes its indentation stack as two
// 16-bit numbers a level (the kind of the level and its column), so tree-sitter's 1024 bytes
// hold about 250 levels, and valid files nest deeper than that. Written as one byte a level
// (the kind and the step from the column of the level below) the same buffer holds about a
// thousand levels of any indentation of up to 62 columns a step.
#pragma once

#include <string>
#include <string_view>

namespace norvel_language {

// The compact form of a state written by the YAML scanner into `out`; false when `state` is not
// of the scanner's form (a header of five 16-bit numbers, then pairs of them).
bool compact_yaml_state(std::string_view state, std::string& out);

// The scanner's own form of a compact state into `out`; false when `compact` is not one.
bool expand_yaml_state(std::string_view compact, std::string& out);

}  // namespace norvel_language
