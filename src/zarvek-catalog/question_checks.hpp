// The checks of a judgment question's contents: lengths of its texts, counts of its options
// and levels, option names, and the range of `violatingFrom`.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zarvek-catalog/question.hpp"

namespace zarvek_catalog {

inline constexpr std::size_t MAX_INSTRUCTIONS_CHARS = 2000;
inline constexpr std::size_t MAX_CRITERION_CHARS = 1000;

// The problems of a judgment question's contents, in order, as bare texts.
std::vector<std::string> question_problems(const Question& question);

}  // namespace zarvek_catalog
