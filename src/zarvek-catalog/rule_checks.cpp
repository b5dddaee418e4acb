// check_rule: one rule record held against its folder, its family and its catalog.
#include "zarvek-catalog/rule_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/reader/messages.hpp"
#include "platform/regex/regex.hpp"
#include "zarvek-catalog/question_checks.hpp"
#include "zarvek-catalog/unicode_text.hpp"

namespace zarvek_catalog {

namespace {

// The texts of the rule file that messages quote are shown escaped.
using platform::reader::escaped;
using platform::reader::holds_control;

// The option names that every rule already has in the configuration.
constexpr std::array<std::string_view, 4> kConfigurationKeys{"enabled", "ignores", "severity", "extend-ignores"};

// Gathers the problems of one rule in a single run instead of stopping at the first. check_rule
// passes one RuleIssues by reference through the checks of names, of the rule's kind, of each
// implementation, of the prefilter and of the one-line texts, then takes the list out, so the
// order of the calls is the order of the issues. kind_of sorts the rule into one of three kinds,
// which decides the keys it must have or must not have. A CatalogContext marks a project's
// catalog; without one, the rule is held to the terms of the built-in catalog.
enum class RuleKind { Judgment, External, Deterministic };

// Collects the issues of one rule, all with the path of its rule.toml.
class RuleIssues {
 public:
  // Only a view of the path is kept, so its text must outlive this object; add copies it into each
  // issue.
  explicit RuleIssues(std::string_view path) : path_(path) {}
  void add(std::string message) { issues_.push_back(CatalogIssue{std::string(path_), std::move(message)}); }
  // Moves the list out, so it is meant to be the last call on the object.
  std::vector<CatalogIssue> take() { return std::move(issues_); }

 private:
  std::string_view path_;
  std::vector<CatalogIssue> issues_;
};

// A plain range test on bytes: the locale plays no part, and the bytes of a multibyte character
// don't pass.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// Letters A-Z, a dash, digits, and nothing else.
bool is_standard(std::string_view text) {
  const std::size_t dash = text.find('-');
  // all_of is true for an empty range, so the empty sides of `-71` and `KTQ-` have to be refused
  // here. The split is at the first dash, which makes `A-1-2` fail on the digits `1-2`.
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == text.size()) return false;
  const std::string_view letters = text.substr(0, dash);
  const std::string_view digits = text.substr(dash + 1);
  return std::all_of(letters.begin(), letters.end(), is_capital) && std::all_of(digits.begin(), digits.end(), is_digit);
}

bool is_code_with_prefix(std::string_view code, std::string_view prefix) {
  // The exact length leaves three bytes after the prefix: with the prefix `AB`, `AB123` passes and
  // `AB1234` doesn't.
  if (!code.starts_with(prefix) || code.size() != prefix.size() + 3) return false;
  const std::string_view digits = code.substr(prefix.size());
  return std::all_of(digits.begin(), digits.end(), is_digit);
}

// One judgment implementation makes the whole rule a judgment rule, while External needs every
// implementation to be external. A mix of external and native ones is therefore Deterministic, and
// so is a rule without implementations.
RuleKind kind_of(const Rule& rule) {
  const auto& implementations = rule.implementations;
  const auto has_kind = [](ImplementationKind kind) {
    return [kind](const Implementation& implementation) { return implementation.kind == kind; };
  };
  if (std::any_of(implementations.begin(), implementations.end(), has_kind(ImplementationKind::Judgment))) {
    return RuleKind::Judgment;
  }
  // all_of would also be true for an empty list, so emptiness is tested first.
  if (!implementations.empty() &&
      std::all_of(implementations.begin(), implementations.end(), has_kind(ImplementationKind::External))) {
    return RuleKind::External;
  }
  return RuleKind::Deterministic;
}

// The keys of a rule that only a rule run by `zarvek lint` takes, those that the rule has.
std::vector<std::string_view> lint_run_keys_present(const Rule& rule) {
  std::vector<std::string_view> keys;
  if (rule.scope) keys.push_back("scope");
  if (rule.needs) keys.push_back("needs");
  if (rule.run_on) keys.push_back("run-on");
  if (rule.prefilter) keys.push_back("prefilter");
  return keys;
}

void check_names(std::string_view slug, const Rule& rule, const Family* family,
                 const std::optional<CatalogContext>& context, RuleIssues& issues) {
  if (!is_kebab_case(slug)) issues.add(fmt::format("folder `{}` must be a kebab-case slug", escaped(slug)));
  if (context) {
    // In a catalog named `team`, the folder `no-foo` needs the id `team/no-foo`; without a context
    // the id is `no-foo` alone.
    const std::string expected = fmt::format("{}/{}", context->name, slug);
    if (rule.id != expected) {
      issues.add(fmt::format("id `{}` must equal `{}`: the name of its catalog and its folder name", escaped(rule.id),
                             escaped(expected)));
    }
  } else if (rule.id != slug) {
    issues.add(fmt::format("id `{}` must equal its folder name `{}`", escaped(rule.id), escaped(slug)));
  }
  // The catalog's code comes first and the family's second, or nothing when `family` is null. With
  // `X` and `AB`, the code `XAB001` passes.
  const std::string prefix = fmt::format("{}{}", catalog_code_in_force(context), family ? family->code : "");
  if (!is_code_with_prefix(rule.code, prefix)) {
    issues.add(fmt::format("code `{}` must be `{}` followed by exactly 3 digits", escaped(rule.code), escaped(prefix)));
  }
  if (rule.standard && !is_standard(*rule.standard)) {
    issues.add(fmt::format("standard `{}` must look like `KTQ-71`: letters A-Z, a dash and a number",
                           escaped(*rule.standard)));
  }
  for (const auto& [name, spec] : rule.options) {
    // Tested before the spelling, because a name such as `ignores` is well-formed kebab-case and
    // would otherwise be accepted. An option gets at most one of the two issues.
    if (std::find(kConfigurationKeys.begin(), kConfigurationKeys.end(), name) != kConfigurationKeys.end()) {
      issues.add(
          fmt::format("option `{}` is a key every rule has in the configuration: pick another name", escaped(name)));
    } else if (!is_kebab_case(name)) {
      issues.add(fmt::format("option `{}` must be kebab-case", escaped(name)));
    }
  }
}

// Call this only for a rule that kind_of found to be Judgment: the search below then always finds
// an implementation, and its result is dereferenced without a test.
void check_judgment_rule(const Rule& rule, RuleIssues& issues) {
  for (const std::string_view key : lint_run_keys_present(rule)) {
    issues.add(fmt::format("`{}` applies to a deterministic rule, and this one is judgment", key));
  }
  if (rule.implementations.size() != 1) issues.add("a judgment rule has one implementation");
  const auto& implementations = rule.implementations;
  const auto judgment = std::find_if(implementations.begin(), implementations.end(),
                                     [](const Implementation& i) { return i.kind == ImplementationKind::Judgment; });
  // The zero-based place in the rule's list, which need not be 0 when the rule wrongly has several
  // implementations.
  const std::size_t index = static_cast<std::size_t>(judgment - implementations.begin());
  if (!judgment->when) issues.add("a judgment implementation needs `when`");
  if (!judgment->question) issues.add("a judgment implementation needs `question`");
  // A reason made up of blanks counts as missing.
  if (!judgment->why_not_deterministic || is_blank(*judgment->why_not_deterministic)) {
    issues.add("a judgment implementation needs `why-not-deterministic`");
  }
  if (judgment->question) {
    for (const auto& problem : question_problems(*judgment->question)) {
      // Puts the place in front of the bare text, as in `implementation 0: question: a score
      // question needs at least two levels`.
      issues.add(fmt::format("implementation {}: question: {}", index, problem));
    }
  }
}

void check_rule_kind(const Rule& rule, RuleIssues& issues) {
  const RuleKind kind = kind_of(rule);
  if (kind == RuleKind::Judgment) {
    check_judgment_rule(rule, issues);
    // Returning here keeps a judgment rule away from the loop below, which refuses the very keys
    // that a judgment implementation needs.
    return;
  }
  if (kind == RuleKind::External) {
    for (const std::string_view key : lint_run_keys_present(rule)) {
      issues.add(
          fmt::format("`{}` applies to a rule that `zarvek lint` runs, and another tool enforces this one", key));
    }
  } else {
    // A rule without implementations also comes here, so it can get these issues besides the one
    // about having none. A prefilter stays optional.
    if (!rule.scope) issues.add("a deterministic rule needs `scope`");
    if (!rule.needs) issues.add("a deterministic rule needs `needs`");
    if (!rule.run_on) issues.add("a deterministic rule needs `run-on`");
  }
  // No implementation is a judgment one at this point, so the four keys are refused whatever the
  // kind of the implementation.
  for (std::size_t i = 0; i < rule.implementations.size(); ++i) {
    const Implementation& implementation = rule.implementations[i];
    const auto refuse = [&](std::string_view key) {
      issues.add(fmt::format("implementation {}: `{}` applies to a judgment implementation only", i, key));
    };
    if (implementation.when) refuse("when");
    if (implementation.question) refuse("question");
    if (!implementation.covered_by.empty()) refuse("covered-by");
    if (implementation.why_not_deterministic) refuse("why-not-deterministic");
  }
}

// "config/", a name without "/", ".toml".
bool is_config_path(std::string_view config) {
  constexpr std::string_view kFolder = "config/";
  constexpr std::string_view kExtension = ".toml";
  if (!config.starts_with(kFolder) || !config.ends_with(kExtension)) return false;
  // `config/.toml` is 12 bytes, exactly the folder and the extension, and is refused for its empty
  // name. `config/a.toml` is 13 bytes and leaves `a`. The test also keeps the length passed to
  // substr from wrapping below zero.
  if (config.size() <= kFolder.size() + kExtension.size()) return false;
  const std::string_view name = config.substr(kFolder.size(), config.size() - kFolder.size() - kExtension.size());
  return name.find('/') == std::string_view::npos;
}

// A file name of the rule's folder with an extension: no slash or backslash, and a last "."
// that is neither its first nor its last byte.
bool is_plain_file_name(std::string_view file) {
  if (file.find('/') != std::string_view::npos || file.find('\\') != std::string_view::npos) return false;
  // `check.py` has its last dot at 5 and passes; `.py`, `check.` and `..` are refused.
  const std::size_t dot = file.rfind('.');
  return dot != std::string_view::npos && dot != 0 && dot + 1 != file.size();
}

void check_script(std::size_t index, Runtime runtime, const Implementation& implementation, RuleIssues& issues) {
  if (!implementation.file) {
    issues.add(fmt::format("implementation {}: an extension with the runtime `{}` must name its script with `file`",
                           index, name_of(runtime)));
    return;
  }
  const std::string& file = *implementation.file;
  if (!is_plain_file_name(file)) {
    issues.add(
        fmt::format("implementation {}: file `{}` must be a file of the folder of the rule", index, escaped(file)));
    return;
  }
  // The check above guarantees a dot with something after it, so rfind can't fail here. Only the
  // last extension counts: `a.test.js` gives `js`.
  const std::string_view extension = std::string_view(file).substr(file.rfind('.') + 1);
  const bool python = runtime == Runtime::Python;
  // A runtime other than Python is held to the JavaScript extensions; check_extension keeps
  // Command from getting this far. The comparison is case-sensitive, so `check.PY` doesn't fit
  // Python.
  const bool fits = python ? extension == "py" : (extension == "js" || extension == "mjs");
  if (!fits) {
    issues.add(fmt::format("implementation {}: the runtime `{}` runs a {} script, not `{}`", index, name_of(runtime),
                           python ? "`.py`" : "`.js` or `.mjs`", escaped(file)));
  }
}

void check_extension(std::size_t index, const Implementation& implementation, RuleIssues& issues) {
  // check_implementation has already reported the missing runtime, and without one there is
  // nothing to hold `file` or `command` against.
  if (!implementation.runtime) return;
  if (*implementation.runtime != Runtime::Command) {
    check_script(index, *implementation.runtime, implementation, issues);
    return;
  }
  if (implementation.file) {
    issues.add(fmt::format("implementation {}: the runtime `command` takes a `command` and no `file`", index));
  }
  const auto& command = implementation.command;
  // The first element is the program, and an empty string there counts as none. The order of the
  // tests matters: front() may only be called on a list that has an element.
  if (!command || command->empty() || command->front().empty()) {
    issues.add(
        fmt::format("implementation {}: an extension with the runtime `command` needs a `command` with a program, as "
                    "`command = [\"sh\", \"check.sh\"]`",
                    index));
  }
}

void check_implementation(std::size_t index, const Implementation& implementation, const Rule& rule,
                          const std::optional<CatalogContext>& context, RuleIssues& issues) {
  const ImplementationKind kind = implementation.kind;
  if (implementation.languages.empty()) {
    issues.add(fmt::format("implementation {}: languages is required and cannot be empty", index));
  }
  if (kind == ImplementationKind::Extension && !implementation.runtime) {
    issues.add(fmt::format("implementation {}: an extension needs a runtime", index));
  } else if (kind != ImplementationKind::Extension && implementation.runtime) {
    issues.add(fmt::format("implementation {}: runtime only applies to extensions", index));
  }
  if (kind == ImplementationKind::External) {
    if (!implementation.tool) issues.add("an external implementation needs `tool`");
    if (!implementation.docs) issues.add("an external implementation needs `docs`");
    if (implementation.config && !is_config_path(*implementation.config)) {
      issues.add(fmt::format("config `{}` must be `config/<file>.toml`, the file of the project it goes into",
                             escaped(*implementation.config)));
    }
  } else {
    // The mirror of the branch above: keys that describe an outside tool are refused on every
    // other kind.
    const auto refuse = [&](std::string_view key) {
      issues.add(fmt::format("implementation {}: `{}` applies to an external implementation only", index, key));
    };
    if (implementation.tool) refuse("tool");
    if (implementation.docs) refuse("docs");
    if (!implementation.codes.empty()) refuse("codes");
    if (implementation.config) refuse("config");
  }
  // An empty optional is unequal to any value, so a `command` without a runtime is reported too.
  if (implementation.command && implementation.runtime != Runtime::Command) {
    issues.add(fmt::format("implementation {}: `command` applies to the runtime `command` only", index));
  }
  if (kind == ImplementationKind::Extension) check_extension(index, implementation, issues);
  // The two kinds exclude each other by catalog: with a context a native implementation is
  // refused, without one an extension is. The remaining kinds pass in both.
  if (context && kind == ImplementationKind::Native) {
    issues.add(fmt::format(
        "implementation {}: `{}` is native, and the code of a native rule is in zarvek-core: a catalog of a project "
        "takes the other kinds",
        index, rule.id));
  } else if (!context && kind == ImplementationKind::Extension) {
    issues.add(fmt::format(
        "implementation {}: `{}` is an extension, which runs code of the project: a rule of the built-in catalog is "
        "native, norvel, judgment or external",
        index, rule.id));
  }
}

// The texts of a rule that the exports and listings write on one line (a row of the site's
// index, a line of its front matter or facts): a line break would split what holds them, and an
// escape or a bidirectional control would drive the terminal or reorder what a reader sees.
void check_one_line_texts(const Rule& rule, RuleIssues& issues) {
  // `refused` is worked out by the caller, so one helper serves single texts, optional texts and
  // lists. A list yields one issue however many of its texts are refused.
  const auto check = [&](std::string_view prefix, std::string_view key, bool refused) {
    if (refused) issues.add(fmt::format("{}{}", prefix, one_line_text_problem(key)));
  };
  const auto any_refused = [](const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return holds_control(text); });
  };
  check("", "summary", holds_control(rule.summary));
  check("", "aliases", any_refused(rule.aliases));
  // The presence test has to come first, since holds_control is given the dereferenced value.
  check("", "replaces", rule.replaces && holds_control(*rule.replaces));
  check("", "tags", any_refused(rule.tags));
  for (std::size_t i = 0; i < rule.implementations.size(); ++i) {
    const Implementation& implementation = rule.implementations[i];
    const std::string prefix = fmt::format("implementation {}: ", i);
    check(prefix, "languages", any_refused(implementation.languages));
    check(prefix, "tool", implementation.tool && holds_control(*implementation.tool));
    check(prefix, "docs", implementation.docs && holds_control(*implementation.docs));
  }
}

// An issue is one line, and a pattern may hold line breaks: they are shown as escapes.
std::string without_line_breaks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can link to it and word the same
// refusal in the same way.
std::string one_line_text_problem(std::string_view key) {
  return fmt::format("`{}` must be one line of text, without a line break, a tab or another control character", key);
}

// `family` may be null, for a rule that belongs to none. The checks don't depend on each other's
// success, so a rule with a wrong id still has its implementations examined. An empty result means
// that no check objected.
std::vector<CatalogIssue> check_rule(std::string_view rule_toml_path, std::string_view slug, const Rule& rule,
                                     const Family* family, const std::optional<CatalogContext>& context) {
  RuleIssues issues(rule_toml_path);
  check_names(slug, rule, family, context, issues);
  if (rule.implementations.empty()) issues.add("a rule needs at least one implementation");
  check_rule_kind(rule, issues);
  for (std::size_t i = 0; i < rule.implementations.size(); ++i) {
    check_implementation(i, rule.implementations[i], rule, context, issues);
  }
  // A prefilter that is not a regex of the rule dialect would otherwise match nothing, and so
  // silently switch the rule off: refuse it when the catalog loads.
  if (rule.prefilter) {
    // Compiled only to learn whether it can be; the regex itself is dropped at the end of the
    // statement.
    if (const auto compiled = platform::regex::Regex::compile(*rule.prefilter); !compiled) {
      // The whole message is converted, so line breaks in the compiler's error text are escaped
      // along with those in the pattern.
      issues.add(without_line_breaks(fmt::format("prefilter `{}` is not a valid regular expression: {}",
                                                 *rule.prefilter, compiled.error().display())));
    }
  }
  check_one_line_texts(rule, issues);
  return issues.take();
}

}  // namespace zarvek_catalog
