// The checks of a judgment question's contents: lengths, counts, option names, the range of
// `violatingFrom`.
#include "zarvek-catalog/question_checks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_catalog {

namespace {

// Collects what is wrong with a question's contents as plain texts, carrying on after a failure so
// that one call can report several problems. question_problems tests the text lengths first, then
// hands the same vector to check_score or check_choice, whichever fits the alternative that the
// question's variant holds. The order of these steps is the order of the texts, and an empty
// result means that no problem was found. check_judgment_rule in rule_checks.cpp puts the index of
// the implementation in front of each text.
void check_score(const Question::Score& score, std::vector<std::string>& problems) {
  if (score.criteria.size() < 2) problems.emplace_back("a score question needs at least two levels");
  // With three levels, 1 and 2 pass while 0 and 3 are refused. With fewer than two levels no value
  // can pass, so this text then follows the one above.
  if (score.violating_from == 0 || score.violating_from >= score.criteria.size()) {
    problems.emplace_back("`violatingFrom` is 1 or more and points at one of the levels");
  }
}

void check_choice(const Question::Choice& choice, std::vector<std::string>& problems) {
  const auto& options = choice.criteria;
  if (options.size() < 2) problems.emplace_back("a choice question needs at least two options");
  if (std::any_of(options.begin(), options.end(), [](const ChoiceOption& option) { return option.name.empty(); })) {
    problems.emplace_back("an option of a choice needs a name");
  }
  if (choice.violating.empty()) {
    problems.emplace_back("a choice question needs at least one violating option");
  } else {
    for (const auto& name : choice.violating) {
      const bool known =
          std::any_of(options.begin(), options.end(), [&](const ChoiceOption& option) { return option.name == name; });
      if (!known)
        problems.push_back(
            fmt::format("violating option `{}` is not one of the criteria", platform::reader::one_line(name)));
    }
  }
  // Compares counts, not names: three options allow at most two entries in `violating`.
  if (choice.violating.size() >= options.size()) problems.emplace_back("at least one option must be compliant");
}

}  // namespace

std::vector<std::string> question_problems(const Question& question) {
  std::vector<std::string> problems;
  const std::size_t instructions = platform::count_characters(question.instructions());
  if (instructions == 0 || instructions > MAX_INSTRUCTIONS_CHARS) {
    problems.push_back(fmt::format("`instructions` has 1 to {} characters", MAX_INSTRUCTIONS_CHARS));
  }
  for (const std::string_view criterion : question_criteria_texts(question)) {
    if (platform::count_characters(criterion) > MAX_CRITERION_CHARS) {
      problems.push_back(fmt::format("a criterion has at most {} characters", MAX_CRITERION_CHARS));
      // One text stands for however many criteria are too long.
      break;
    }
  }
  if (const auto* score = std::get_if<Question::Score>(&question.value)) check_score(*score, problems);
  if (const auto* choice = std::get_if<Question::Choice>(&question.value)) check_choice(*choice, problems);
  return problems;
}

}  // namespace zarvek_catalog
