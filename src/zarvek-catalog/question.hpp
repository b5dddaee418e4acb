// Judgment questions: what the outside judge is asked about a file (a yes-or-no question, a
// pick among named options, or a grade on a scale), read from an implementation's `question`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/toml/reading.hpp"

namespace zarvek_catalog {

// The texts that say what a true and a false answer mean; either may be absent.
struct BooleanCriteria {
  std::optional<std::string> true_text;
  std::optional<std::string> false_text;
  friend bool operator==(const BooleanCriteria&, const BooleanCriteria&) = default;
};

// One option of a choice: its key in the criteria table and the text that describes it.
struct ChoiceOption {
  std::string name;
  std::string text;
  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

struct Question {
  struct Boolean {
    std::string instructions;
    std::optional<BooleanCriteria> criteria;
    friend bool operator==(const Boolean&, const Boolean&) = default;
  };
  struct Choice {
    std::string instructions;
    std::vector<ChoiceOption> criteria;  // in file order
    std::vector<std::string> violating;
    friend bool operator==(const Choice&, const Choice&) = default;
  };
  struct Score {
    std::string instructions;
    std::vector<std::string> criteria;  // the levels, first to last
    std::uint64_t violating_from = 0;   // the first level that counts as a violation
    friend bool operator==(const Score&, const Score&) = default;
  };

  std::variant<Boolean, Choice, Score> value;

  const std::string& instructions() const;
  friend bool operator==(const Question&, const Question&) = default;
};

// Reads the value of an implementation's `question`: a table whose `type` picks the variant
// (anywhere in the table), or an array of the type and the variant's fields by position.
platform::toml::TomlRead<Question> read_question(const platform::toml::TomlValue& value);

// The criterion texts of a question: a boolean's "true" then "false" text (those present), a
// choice's option texts in option order, a score's levels.
std::vector<std::string_view> question_criteria_texts(const Question& question);

}  // namespace zarvek_catalog
