// Escaping of the values of GitHub workflow commands ("::error file={}::{}"), so that a
// message or a path can neither end the command early nor start another one.
#pragma once

#include <string>
#include <string_view>

namespace zarvek_core {

// "%", carriage return and line feed always become "%25", "%0D" and "%0A"; with `property`
// (a value such as the file of "file="), ":" and "," also become "%3A" and "%2C".
std::string escape_workflow_value(std::string_view text, bool property);

}  // namespace zarvek_core
