// GitHub workflow command escaping.
#include "zarvek-core/report/workflow_escape.hpp"

namespace zarvek_core {

// Each byte of the input is mapped once, in a single pass, so a percent sign that an escape adds
// is not escaped again: "5%" and a line feed give "5%25%0A".
std::string escape_workflow_value(std::string_view text, bool property) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace zarvek_core
