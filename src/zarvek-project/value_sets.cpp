// Member names, help texts and parsers of the option value sets; the `--config` and `--batch` value parsers.
#include "zarvek-project/value_sets.hpp"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-config/config_error.hpp"

namespace zarvek_project {

namespace {

// In these name tables a name's position is its member's value: `parse_member` casts the index to
// the enum and `member_name` indexes with the value. Here "sarif" stands at 2, so it parses to the
// member of value 2. Reordering a table or its enum alone would silently swap meanings.
constexpr std::array<std::string_view, 4> kOutputFormatNames{"text", "json", "sarif", "github"};
constexpr std::array<std::string_view, 3> kScopeChoiceNames{"file", "project", "all"};
constexpr std::array<std::string_view, 4> kExportFormatNames{"markdown", "json", "agents-md", "tolgo"};
constexpr std::array<std::string_view, 5> kNewRuleKindNames{"norvel", "judgment", "external", "extension", "native"};
constexpr std::array<std::string_view, 3> kNewRuleRuntimeNames{"python", "node", "command"};
constexpr std::array<std::string_view, 1> kJudgeChoiceNames{"tolgo"};

// Paired with `kExportFormatNames` by position, so a new format needs its text at the same index;
// a missing last text would show as an empty help.
constexpr std::array<std::string_view, 4> kExportFormatHelp{
    "One page per rule and an index, for the standards site",
    "The whole catalog in one file, `catalog.json`",
    "The judgment rules that the project runs, between `<!-- zarvek:rules -->` "
    "and `<!-- /zarvek:rules -->` in the "
    "file of `--output`",
    "The rubric of tolgo: the judgment rules that the project runs, with their "
    "questions and the files they apply to",
};
constexpr std::array<std::string_view, 1> kJudgeChoiceHelp{
    "`tolgo audit --json`, in a git repository with the fixtures under "
    "`.zarvek/judge/<rule id>`",
};

// `parse_config_arg` adds this, after a blank line and indented by two spaces, to each refusal
// except the one for invalid UTF-8.
constexpr std::string_view kConfigTip =
    "tip: a `--config` flag must either be the path to a `.toml` configuration "
    "file or a TOML `key = value` pair that "
    "overrides one setting";

// `help` may be shorter than `names` or left out: a name without a text gets an empty string, as
// the scope choices do.
std::vector<PossibleValue> possible_values(std::span<const std::string_view> names,
                                           std::span<const std::string_view> help = {}) {
  std::vector<PossibleValue> values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    values.push_back(PossibleValue{std::string(names[i]), i < help.size() ? std::string(help[i]) : std::string()});
  }
  return values;
}

// The member at the position of the first name equal to `raw`.
template <typename Member>
std::expected<Member, ValueRefusal> parse_member(std::string_view raw, std::span<const std::string_view> names) {
  // The match is exact and case-sensitive: "json" as an output format gives index 1, while "JSON"
  // or an empty value falls through to the refusal.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == raw) return static_cast<Member>(i);
  }
  // The separator is left out while the list is still empty, so the scope names give "expected one
  // of file, project, all".
  std::string listed;
  for (const auto name : names) listed += fmt::format("{}{}", listed.empty() ? "" : ", ", name);
  return std::unexpected(ValueRefusal{ValueRefusal::Kind::InvalidValue, "expected one of " + listed});
}

// The inverse of `parse_member`. The index is not checked, so `value` must be a declared member
// with a name in the table.
template <typename Member>
std::string_view member_name(Member value, std::span<const std::string_view> names) {
  return names[static_cast<std::size_t>(value)];
}

}  // namespace

// The spans point at constants that last as long as the program, so callers may keep them.
std::span<const std::string_view> output_format_names() { return kOutputFormatNames; }
std::span<const std::string_view> scope_choice_names() { return kScopeChoiceNames; }
std::span<const std::string_view> export_format_names() { return kExportFormatNames; }
std::span<const std::string_view> new_rule_kind_names() { return kNewRuleKindNames; }
std::span<const std::string_view> new_rule_runtime_names() { return kNewRuleRuntimeNames; }
std::span<const std::string_view> judge_choice_names() { return kJudgeChoiceNames; }

std::string_view name_of(OutputFormat value) { return member_name(value, output_format_names()); }
std::string_view name_of(ScopeChoice value) { return member_name(value, scope_choice_names()); }
std::string_view name_of(ExportFormat value) { return member_name(value, export_format_names()); }
std::string_view name_of(NewRuleKind value) { return member_name(value, new_rule_kind_names()); }
std::string_view name_of(NewRuleRuntime value) { return member_name(value, new_rule_runtime_names()); }
std::string_view name_of(JudgeChoice value) { return member_name(value, judge_choice_names()); }

std::vector<PossibleValue> output_format_possible_values() { return possible_values(kOutputFormatNames); }
std::vector<PossibleValue> scope_choice_possible_values() { return possible_values(kScopeChoiceNames); }
std::vector<PossibleValue> export_format_possible_values() {
  return possible_values(kExportFormatNames, kExportFormatHelp);
}
std::vector<PossibleValue> new_rule_kind_possible_values() { return possible_values(kNewRuleKindNames); }
std::vector<PossibleValue> new_rule_runtime_possible_values() { return possible_values(kNewRuleRuntimeNames); }
std::vector<PossibleValue> judge_choice_possible_values() {
  return possible_values(kJudgeChoiceNames, kJudgeChoiceHelp);
}

PossibleValue export_format_possible_value(ExportFormat value) {
  // The whole list is built and one element is copied out of it before the temporary vector goes
  // away, so the result stands on its own.
  return export_format_possible_values()[static_cast<std::size_t>(value)];
}
PossibleValue judge_choice_possible_value(JudgeChoice value) {
  return judge_choice_possible_values()[static_cast<std::size_t>(value)];
}

// Each parser names its enum and its table separately, and nothing but the index links the two: a
// wrong table would still compile and return a member of the wrong meaning.
std::expected<OutputFormat, ValueRefusal> parse_output_format(std::string_view raw) {
  return parse_member<OutputFormat>(raw, kOutputFormatNames);
}
std::expected<ScopeChoice, ValueRefusal> parse_scope_choice(std::string_view raw) {
  return parse_member<ScopeChoice>(raw, kScopeChoiceNames);
}
std::expected<ExportFormat, ValueRefusal> parse_export_format(std::string_view raw) {
  return parse_member<ExportFormat>(raw, kExportFormatNames);
}
std::expected<NewRuleKind, ValueRefusal> parse_new_rule_kind(std::string_view raw) {
  return parse_member<NewRuleKind>(raw, kNewRuleKindNames);
}
std::expected<NewRuleRuntime, ValueRefusal> parse_new_rule_runtime(std::string_view raw) {
  return parse_member<NewRuleRuntime>(raw, kNewRuleRuntimeNames);
}
std::expected<JudgeChoice, ValueRefusal> parse_judge_choice(std::string_view raw) {
  return parse_member<JudgeChoice>(raw, kJudgeChoiceNames);
}

// Built on first use and then kept, so the returned reference stays valid. Taking the text from
// the name table keeps the default equal to a spelling that the parser accepts.
const std::string& default_output_format_text() {
  static const std::string text(name_of(OutputFormat::Text));
  return text;
}
const std::string& default_scope_text() {
  static const std::string text(name_of(ScopeChoice::All));
  return text;
}
const std::string& default_batch_text() {
  // The text is "256", made from a number so that it has the plain decimal form `parse_batch`
  // reads back.
  static const std::string text = std::to_string(std::size_t{256});
  return text;
}

// Tries the value as a setting first and as a file second, so a text that parses as a setting is
// never looked up on disk, even if a file has that name. Only the kind of the file is checked
// here; its content is not read.
std::expected<zarvek_config::ConfigArg, ValueRefusal> parse_config_arg(std::string_view raw) {
  using zarvek_config::ConfigArg;
  // Comes first because the later steps parse the text and quote it in messages. This refusal
  // carries no sentence, just its kind.
  if (!platform::is_valid_utf8(raw)) return std::unexpected(ValueRefusal{ValueRefusal::Kind::InvalidUtf8, {}});
  auto setting = zarvek_config::parse_config_setting(raw);
  if (setting) return ConfigArg{ConfigArg::Setting{std::move(*setting)}};
  std::error_code error;
  // `status` follows symbolic links, so a link to a regular file is accepted. With the error code
  // a missing path does not throw; it simply fails the test below.
  const auto status = std::filesystem::status(std::filesystem::path(raw), error);
  if (std::filesystem::is_regular_file(status)) return ConfigArg{ConfigArg::File{std::string(raw)}};
  // a named pipe, a socket or a device is there, but it is never read as a configuration
  const bool special = !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
  // Chooses the most useful reason. An existing special file is named as such; a text with "=" was
  // probably meant as a setting, so the setting parser's own error is shown; the rest, including a
  // folder named "conf", is neither a file nor a setting.
  std::vector<std::string> lines =
      special ? std::vector<std::string>{fmt::format("`{}` is not a regular file", platform::reader::escaped(raw))}
      : raw.find('=') != std::string_view::npos
          ? setting.error().display_lines()
          : std::vector<std::string>{fmt::format("`{}` is not a file that exists nor a `key = value` setting",
                                                 platform::reader::escaped(raw))};
  lines.insert(lines.end(), {"", fmt::format("  {}", kConfigTip)});
  // The refusal takes its first line apart from the others, so that line is moved out and its
  // emptied slot erased. The lines left start with any further error lines, then the blank line
  // and the tip.
  std::string sentence = std::move(lines.front());
  lines.erase(lines.begin());
  return std::unexpected(ValueRefusal{ValueRefusal::Kind::InvalidValue, std::move(sentence), std::move(lines)});
}

// Accepts decimal digits with at most one leading "+": "+64" gives 64 and "007" gives 7, while
// "-1", " 5" and "++5" are refused. Zero is accepted here.
std::expected<std::size_t, ValueRefusal> parse_batch(std::string_view raw) {
  const auto refuse = [](std::string reason) {
    return std::unexpected(ValueRefusal{ValueRefusal::Kind::InvalidValue, std::move(reason)});
  };
  if (raw.empty()) return refuse("cannot parse integer from empty string");
  std::string_view digits = raw.starts_with('+') ? raw.substr(1) : raw;
  // A lone "+" has no digit; without this check the loop would not run and the result would be 0.
  if (digits.empty()) return refuse("invalid digit found in string");
  std::size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return refuse("invalid digit found in string");
    const auto digit = static_cast<std::size_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. With a 64-bit
    // maximum of 18446744073709551615 and value 1844674407370955161, digit 5 gives a limit equal
    // to the value and passes, while digit 6 lowers the limit by one and is refused.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
      return refuse("number too large to fit in target type");
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace zarvek_project
