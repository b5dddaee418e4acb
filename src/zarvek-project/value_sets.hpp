// The closed value sets of the command line's options, with their member names in order, the help texts of their
// members, and the parser of each; and the two value parsers that are not closed sets: `--config` (a configuration file
// or a `key = value` setting) and `--batch`. A parser's refusal is the text of an invalid-value usage error for its
// option.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cli/command_spec.hpp"
#include "zarvek-config/config_settings.hpp"

namespace zarvek_project {

enum class OutputFormat { Text, Json, Sarif, Github };
enum class ScopeChoice { File, Project, All };
enum class ExportFormat { Markdown, Json, AgentsMd, Tolgo };
enum class NewRuleKind { Norvel, Judgment, External, Extension, Native };
enum class NewRuleRuntime { Python, Node, Command };
enum class JudgeChoice { Tolgo };

using platform::cli::PossibleValue;
using platform::cli::ValueRefusal;

// Member names, indexed by the member's value.
std::span<const std::string_view> output_format_names();
std::span<const std::string_view> scope_choice_names();
std::span<const std::string_view> export_format_names();
std::span<const std::string_view> new_rule_kind_names();
std::span<const std::string_view> new_rule_runtime_names();
std::span<const std::string_view> judge_choice_names();

std::string_view name_of(OutputFormat value);
std::string_view name_of(ScopeChoice value);
std::string_view name_of(ExportFormat value);
std::string_view name_of(NewRuleKind value);
std::string_view name_of(NewRuleRuntime value);
std::string_view name_of(JudgeChoice value);

// The possible values as help shows them: every member's name, with its help text where the set has them.
std::vector<PossibleValue> output_format_possible_values();
std::vector<PossibleValue> scope_choice_possible_values();
std::vector<PossibleValue> export_format_possible_values();
std::vector<PossibleValue> new_rule_kind_possible_values();
std::vector<PossibleValue> new_rule_runtime_possible_values();
std::vector<PossibleValue> judge_choice_possible_values();
PossibleValue export_format_possible_value(ExportFormat value);
PossibleValue judge_choice_possible_value(JudgeChoice value);

// The member whose name equals `raw` exactly (case matters, no prefixes), or the refusal that lists the member names in
// order. A value that is not UTF-8 is refused the same way.
std::expected<OutputFormat, ValueRefusal> parse_output_format(std::string_view raw);
std::expected<ScopeChoice, ValueRefusal> parse_scope_choice(std::string_view raw);
std::expected<ExportFormat, ValueRefusal> parse_export_format(std::string_view raw);
std::expected<NewRuleKind, ValueRefusal> parse_new_rule_kind(std::string_view raw);
std::expected<NewRuleRuntime, ValueRefusal> parse_new_rule_runtime(std::string_view raw);
std::expected<JudgeChoice, ValueRefusal> parse_judge_choice(std::string_view raw);

// The texts of the defaults of `--output-format`, `--scope` and `--batch`: "text", "all" and "256", computed once per
// process.
const std::string& default_output_format_text();
const std::string& default_scope_text();
const std::string& default_batch_text();

// A `--config` value: a setting when the text parses as one (even if a file of that name exists), else a file when it
// names an existing regular file (links followed), else refused with the setting's error (a text holding "=") or the
// not-a-file sentence, and the tip.
std::expected<zarvek_config::ConfigArg, ValueRefusal> parse_config_arg(std::string_view raw);

// A `--batch` value: a decimal unsigned machine word, one leading "+" allowed; refused with the reason of the integer
// reading.
std::expected<std::size_t, ValueRefusal> parse_batch(std::string_view raw);

}  // namespace zarvek_project
