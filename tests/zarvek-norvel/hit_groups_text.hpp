// A generated file of many hits for the region tests: groups of small functions that each call
// the language's print function, with two short statements after the call, and filler functions
// without a call between the groups. Narrowed, every calling function is a region of its own, a
// short statement away from the next: many regions, the kind that a region parse joins.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "norvel-language/support_lang.hpp"

namespace zarvek_norvel::testing {

inline std::string hit_groups_text(norvel_language::SupportLang lang, std::size_t groups, std::size_t calls_per_group,
                                   std::size_t fillers_per_group) {
  const bool python = lang == norvel_language::SupportLang::Python;
  std::string text;
  std::size_t n = 0;
  for (std::size_t group = 0; group < groups; ++group) {
    for (std::size_t i = 0; i < calls_per_group; ++i, ++n) {
      text += python ? fmt::format("def f{}(a):\n    print(a)\n    g(a, b)\n    h(a)\n\n", n)
                     : fmt::format("function f{}(a) {{\n  console.log(a);\n  g(a, b);\n  h(a);\n}}\n", n);
    }
    for (std::size_t i = 0; i < fillers_per_group; ++i, ++n) {
      text += python ? fmt::format("def f{}(a):\n    b = a + {}\n    return b\n\n", n, n)
                     : fmt::format("function f{}(a) {{\n  const b = a + {};\n  return b;\n}}\n", n, n);
    }
  }
  return text;
}

}  // namespace zarvek_norvel::testing
