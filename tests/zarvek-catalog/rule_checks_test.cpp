// check_rule: every message in its order, against a well-formed rule changed one way per case.
#include "zarvek-catalog/rule_checks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zarvek_catalog;

// Supplies the family letters `STRUC`. Without a catalog context a code in this family has to be
// `ZVSTRUC` and three digits, as the `ZVSTRUC002` of good_rule().
const Family kStructure{"structure", "STRUC", "d", "ZV", std::nullopt, std::nullopt};

// The smallest implementation that passes: a native one needs no more than a language list that is
// not empty. The other helpers start from it.
Implementation native() {
  Implementation implementation;
  implementation.kind = ImplementationKind::Native;
  implementation.languages = {"*"};
  return implementation;
}

// Changes the kind and nothing else, so the result lacks whatever that kind requires. Tests use it
// for the bare external and judgment implementations whose missing keys must be reported.
Implementation of_kind(ImplementationKind kind) {
  Implementation implementation = native();
  implementation.kind = kind;
  return implementation;
}

// Both arguments are optional so that a case can leave out the runtime or the script. The
// `command` of the runtime `command` is set by the tests themselves.
Implementation extension(std::optional<Runtime> runtime, std::optional<std::string> file) {
  Implementation implementation = of_kind(ImplementationKind::Extension);
  implementation.runtime = runtime;
  implementation.file = std::move(file);
  return implementation;
}

// Sets `tool` and `docs`, the two keys an external implementation cannot do without. `config` and
// `codes` stay unset, as they are optional.
Implementation external() {
  Implementation implementation = of_kind(ImplementationKind::External);
  implementation.tool = "complexipy";
  implementation.docs = "https://example.org/complexipy";
  return implementation;
}

// Sets the three keys a judgment implementation must have: `when`, `question` and
// `why-not-deterministic`. A case can then break the question alone.
Implementation judgment(Question question) {
  Implementation implementation = of_kind(ImplementationKind::Judgment);
  implementation.when = When::Edit;
  implementation.question = std::move(question);
  implementation.why_not_deterministic = "needs reading";
  return implementation;
}

// Leaves the criteria out, which is valid. The cases about the length of a criterion build their
// question directly.
Question boolean_question(std::string instructions = "Is it so?") {
  return Question{Question::Boolean{std::move(instructions), std::nullopt}};
}

Question choice(std::vector<ChoiceOption> options, std::vector<std::string> violating) {
  return Question{Question::Choice{"Pick one.", std::move(options), std::move(violating)}};
}

// Makes `levels` criteria and takes `violating_from` as it is, so a test can point outside them.
// Counting starts at zero: three levels are 0, 1 and 2, and a value of 3 is one too far.
Question score(std::size_t levels, std::uint64_t violating_from) {
  Question::Score question{"Grade it.", {}, violating_from};
  for (std::size_t i = 0; i < levels; ++i) question.criteria.push_back("level " + std::to_string(i));
  return Question{question};
}

// A built-in rule of the family "structure" in the folder "no-utils" that passes every check.
Rule good_rule() {
  // The starting point of nearly every case. It has to pass all the checks by itself, since the
  // tests compare complete lists and any message of its own would turn up in each of them.
  Rule rule;
  rule.id = "no-utils";
  rule.code = "ZVSTRUC002";
  rule.summary = "No catch-all modules";
  rule.status = Status::Stable;
  rule.scope = Scope::File;
  rule.needs = Needs::Path;
  rule.run_on = std::vector<RunOn>{RunOn::Cli};
  rule.implementations = {native()};
  return rule;
}

Rule judgment_rule(Question question) {
  Rule rule = good_rule();
  // These three keys are refused on a judgment rule, so leaving the values of good_rule() in place
  // would add three messages to each judgment test.
  rule.scope.reset();
  rule.needs.reset();
  rule.run_on.reset();
  rule.implementations = {judgment(std::move(question))};
  return rule;
}

// Runs check_rule and returns the messages in the order given, so the tests pin the order as well
// as the wording. The defaults fit good_rule(). A null `family` stands for a rule without family
// letters, and an empty `context` for the built-in catalog.
std::vector<std::string> messages(const Rule& rule, const Family* family = &kStructure,
                                  const std::optional<CatalogContext>& context = std::nullopt,
                                  std::string_view slug = "no-utils") {
  std::vector<std::string> out;
  // The path is only passed through: it is the same whatever `slug` says, and every issue has to
  // carry it back unchanged.
  for (const auto& issue : check_rule("structure/no-utils/rule.toml", slug, rule, family, context)) {
    EXPECT_EQ(issue.path, "structure/no-utils/rule.toml");
    out.push_back(issue.message);
  }
  return out;
}

// `change` alters a fresh good_rule() in place, and `expected` is the full list of messages, so an
// empty list means that the changed rule passes.
struct Case {
  std::string name;
  std::function<void(Rule&)> change;
  std::vector<std::string> expected;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A new rule for every case, so that no change carries over to the next one.
    Rule rule = good_rule();
    c.change(rule);
    EXPECT_EQ(messages(rule), c.expected) << c.name;
  }
}

TEST(RuleChecks, AWellFormedRulePasses) {
  EXPECT_TRUE(messages(good_rule()).empty());
  // With no family the code is `ZV` and three digits. The slug has to be passed too, because the
  // id is compared with it and the default is `no-utils`.
  Rule own = good_rule();
  own.id = "io-error";
  own.code = "ZV004";
  EXPECT_TRUE(messages(own, nullptr, std::nullopt, "io-error").empty());
}

TEST(RuleChecks, NamesCodesAndStandards) {
  // One bad folder name gives two messages: it is not kebab-case, and the id no longer equals it.
  // The first problem does not stop the later checks.
  EXPECT_EQ(messages(good_rule(), &kStructure, std::nullopt, "No_Utils"),
            (std::vector<std::string>{"folder `No_Utils` must be a kebab-case slug",
                                      "id `no-utils` must equal its folder name `No_Utils`"}));
  // Stands for a project catalog named `acme-rules` with the code `AC`. Both parts take effect:
  // the name goes before the slug in the id, and the code replaces `ZV`, so `ACSTRUC` is expected
  // even though kStructure is unchanged.
  const CatalogContext acme{"acme-rules", "AC"};
  Rule project = good_rule();
  // A native implementation is refused in a project catalog, so keeping the one of good_rule()
  // would add a third message to the two under test.
  project.implementations = {of_kind(ImplementationKind::Norvel)};
  EXPECT_EQ(messages(project, &kStructure, acme),
            (std::vector<std::string>{"id `no-utils` must equal `acme-rules/no-utils`: the name of its catalog and its "
                                      "folder name",
                                      "code `ZVSTRUC002` must be `ACSTRUC` followed by exactly 3 digits"}));
  project.id = "acme-rules/no-utils";
  project.code = "ACSTRUC002";
  EXPECT_TRUE(messages(project, &kStructure, acme).empty());

  // the linter's own folder, and a family whose family.toml was refused: no family letters
  for (const std::string code : {"ZV04", "ZV0004", "ZVx04", "ZVSTRUC001"}) {
    // The four codes have two digits, four digits, a letter among the digits, and family letters
    // where no family is given. The last one is valid in good_rule() and fails here only because
    // `family` is null.
    Rule own = good_rule();
    own.code = code;
    EXPECT_EQ(messages(own, nullptr),
              std::vector<std::string>{"code `" + code + "` must be `ZV` followed by exactly 3 digits"})
        << code;
  }
  Rule own = good_rule();
  own.code = "ZV001";
  EXPECT_TRUE(messages(own, nullptr).empty());

  // The number may have any length from one digit up, and zero is accepted.
  for (const std::string standard : {"KTQ-71", "A-0"}) {
    Rule rule = good_rule();
    rule.standard = standard;
    EXPECT_TRUE(messages(rule).empty()) << standard;
  }
  // Covers lower case, a missing dash, a missing number, missing letters, a letter after the
  // digits and a second dash. The empty string fails as well: a standard that is set is checked
  // even when it is empty, and only an unset one is skipped.
  for (const std::string standard : {"ktq-71", "KTQ71", "KTQ-", "-71", "KTQ-7a", "KTQ-71-2", ""}) {
    Rule rule = good_rule();
    rule.standard = standard;
    EXPECT_EQ(messages(rule), std::vector<std::string>{"standard `" + standard +
                                                       "` must look like `KTQ-71`: letters A-Z, a dash and a number"})
        << standard;
  }
}

TEST(RuleChecks, OptionNames) {
  // the options as the reader gives them, names in byte order
  auto read = read_rule_toml(
      "id = \"no-utils\"\ncode = \"ZVSTRUC002\"\nsummary = \"s\"\nstatus = \"stable\"\nscope = \"file\"\n"
      "needs = \"path\"\nrun-on = []\ndefault-enabled = true\ndefault-severity = \"error\"\n[options]\n"
      "warn = [\"int\", 1, 1]\nMax = [\"int\", 1, 1]\nseverity = [\"int\", 1, 1]\n\"\" = [\"int\", 1, 1]\n"
      "extend-ignores = [\"int\", 1, 1]\nmax_lines = [\"int\", 1, 1]\n[[implementations]]\nkind = \"native\"\n"
      "languages = [\"*\"]\n");
  // Stops the test when the text cannot be read, as the dereference below needs a value.
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // Refers into `read`, which has to outlive it.
  const Rule& rule = *read;
  EXPECT_EQ(messages(rule),
            (std::vector<std::string>{
                "option `` must be kebab-case",
                "option `Max` must be kebab-case",
                "option `extend-ignores` is a key every rule has in the configuration: pick another name",
                "option `max_lines` must be kebab-case",
                "option `severity` is a key every rule has in the configuration: pick another name",
            }));
}

TEST(RuleChecks, KindsOfRules) {
  expect_cases({
      {"no implementation, nothing of a deterministic rule",
       [](Rule& r) {
         // A rule without implementations is judged as a deterministic one, so the three missing
         // keys are reported after the missing implementation.
         r.implementations.clear();
         r.scope.reset();
         r.needs.reset();
         r.run_on.reset();
       },
       {"a rule needs at least one implementation", "a deterministic rule needs `scope`",
        "a deterministic rule needs `needs`", "a deterministic rule needs `run-on`"}},
      {"an empty run-on is present", [](Rule& r) { r.run_on = std::vector<RunOn>{}; }, {}},
      {"native and external together are deterministic",
       [](Rule& r) {
         // One implementation that lint runs is enough to make the whole rule need `scope`,
         // `needs` and `run-on`. The external one beside it does not lift that, so dropping
         // `needs` gives a message.
         r.implementations = {native(), external()};
         r.needs.reset();
       },
       {"a deterministic rule needs `needs`"}},
      {"an external rule refuses what only lint runs",
       [](Rule& r) {
         // With only external implementations the rule turns round: `scope`, `needs` and `run-on`,
         // still set by good_rule(), are now refused, and so is the `prefilter` added here.
         r.implementations = {external()};
         r.prefilter = "x";
       },
       {"`scope` applies to a rule that `zarvek lint` runs, and another tool enforces this one",
        "`needs` applies to a rule that `zarvek lint` runs, and another tool enforces this one",
        "`run-on` applies to a rule that `zarvek lint` runs, and another tool enforces this one",
        "`prefilter` applies to a rule that `zarvek lint` runs, and another tool enforces this one"}},
      {"judgment keys on other implementations",
       [](Rule& r) {
         // Gives a native implementation all four judgment keys. An empty `why-not-deterministic`
         // still counts as set, while an empty `covered-by` list counts as absent, which is why
         // the first implementation gets no message. Implementations are numbered from zero, so
         // the second is `implementation 1`.
         Implementation second = native();
         second.when = When::Turn;
         second.question = boolean_question();
         second.covered_by = {"x"};
         second.why_not_deterministic = "";
         Implementation empty_covered = native();
         r.implementations = {empty_covered, second};
       },
       {"implementation 1: `when` applies to a judgment implementation only",
        "implementation 1: `question` applies to a judgment implementation only",
        "implementation 1: `covered-by` applies to a judgment implementation only",
        "implementation 1: `why-not-deterministic` applies to a judgment implementation only"}},
  });
}

TEST(RuleChecks, JudgmentRules) {
  EXPECT_TRUE(messages(judgment_rule(boolean_question())).empty());

  Rule with_keys = judgment_rule(boolean_question());
  // Being set is what counts and not the content: an empty `run-on` list and an empty `prefilter`
  // are both refused on a judgment rule.
  with_keys.run_on = std::vector<RunOn>{};
  with_keys.prefilter = "";
  EXPECT_EQ(messages(with_keys), (std::vector<std::string>{
                                     "`run-on` applies to a deterministic rule, and this one is judgment",
                                     "`prefilter` applies to a deterministic rule, and this one is judgment",
                                 }));

  Rule two = judgment_rule(boolean_question());
  Implementation bare = of_kind(ImplementationKind::Judgment);
  // Inserting the native one at the front moves the complete judgment implementation to index 1,
  // the one changed two lines below. The bare one ends up at index 2.
  two.implementations.insert(two.implementations.begin(), native());
  two.implementations.push_back(bare);
  // A reason made of blanks counts as missing. It is the only missing key reported: `bare` at
  // index 2 lacks all three and adds nothing, so the keys are checked on the first judgment
  // implementation alone.
  two.implementations[1].why_not_deterministic = " \t ";
  EXPECT_EQ(messages(two), (std::vector<std::string>{
                               "a judgment rule has one implementation",
                               "a judgment implementation needs `why-not-deterministic`",
                           }));

  Rule missing = judgment_rule(boolean_question());
  // A single implementation this time, so the message about their number stays away and the three
  // missing keys appear in their fixed order.
  missing.implementations = {of_kind(ImplementationKind::Judgment)};
  EXPECT_EQ(messages(missing), (std::vector<std::string>{
                                   "a judgment implementation needs `when`",
                                   "a judgment implementation needs `question`",
                                   "a judgment implementation needs `why-not-deterministic`",
                               }));
}

TEST(RuleChecks, JudgmentQuestions) {
  struct QuestionCase {
    Question question;
    std::vector<std::string> problems;
  };
  // One character over the limit of 1000 for a criterion. The case with exactly 1000 beside it
  // shows that only the longer text is at fault.
  const std::string long_text(1001, 'x');
  // The limit of 2000 for `instructions` counts characters and not bytes. Each of these takes two
  // bytes in UTF-8, so counting bytes would see 4000 and refuse a text that must pass.
  const std::string unicode_2000 = [] {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += "\xC3\xA9";  // 2000 characters, 4000 bytes
    return s;
  }();
  // The edges of each question type. Three levels allow a `violatingFrom` of 1 or 2; with one
  // level neither the count nor the value 1 can be right, so both are reported. A problem found
  // twice, as two long criteria or two unnamed options, gives one message. A choice without
  // options also lacks a compliant one.
  const std::vector<QuestionCase> cases = {
      {boolean_question(unicode_2000), {}},
      {boolean_question(std::string(2001, 'i')), {"`instructions` has 1 to 2000 characters"}},
      {boolean_question(""), {"`instructions` has 1 to 2000 characters"}},
      {Question{Question::Boolean{"i", BooleanCriteria{std::string(1000, 't'), long_text}}},
       {"a criterion has at most 1000 characters"}},
      {Question{Question::Boolean{"i", BooleanCriteria{long_text, long_text}}},
       {"a criterion has at most 1000 characters"}},
      {score(3, 1), {}},
      {score(3, 2), {}},
      {score(3, 0), {"`violatingFrom` is 1 or more and points at one of the levels"}},
      {score(3, 3), {"`violatingFrom` is 1 or more and points at one of the levels"}},
      {score(1, 1),
       {"a score question needs at least two levels", "`violatingFrom` is 1 or more and points at one of the levels"}},
      {choice({{"a", "x"}, {"b", "y"}}, {"a"}), {}},
      {choice({{"a", "x"}, {"b", "y"}}, {"a", "b"}), {"at least one option must be compliant"}},
      {choice({{"a", "x"}, {"b", "y"}}, {"c"}), {"violating option `c` is not one of the criteria"}},
      {choice({{"a", "x"}}, {}),
       {"a choice question needs at least two options", "a choice question needs at least one violating option"}},
      {choice({}, {}),
       {"a choice question needs at least two options", "a choice question needs at least one violating option",
        "at least one option must be compliant"}},
      {choice({{"", "x"}, {"", "y"}, {"c", "z"}}, {"c", "d"}),
       {"an option of a choice needs a name", "violating option `d` is not one of the criteria"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<std::string> expected;
    // Each problem is reported with the index of the implementation, which is 0 because
    // judgment_rule() has just one. The cases can therefore list the bare problem text.
    for (const auto& problem : cases[i].problems) expected.push_back("implementation 0: question: " + problem);
    EXPECT_EQ(messages(judgment_rule(cases[i].question)), expected) << "case " << i;
  }
}

TEST(RuleChecks, Implementations) {
  // A `command` replaces the script, so `file` stays unset here. Setting both is one of the errors
  // below.
  Implementation command_ok = extension(Runtime::Command, std::nullopt);
  command_ok.command = std::vector<std::string>{"sh", "check.sh"};
  // Two mistakes at once: a `file` beside the runtime `command`, and a command whose program is an
  // empty word. A list with one empty word is refused although the list itself is not empty.
  Implementation command_empty_word = extension(Runtime::Command, "check.sh");
  command_empty_word.command = std::vector<std::string>{""};
  Implementation stray_command = native();
  // An empty command is still a command that is set, so it is refused on a native implementation.
  stray_command.command = std::vector<std::string>{};
  Implementation native_with_config = native();
  native_with_config.config = "config/x.toml";
  // Lacks `tool` and `docs` and has a config path one folder too deep, which gives the three
  // messages checked after the table.
  Implementation external_bare = of_kind(ImplementationKind::External);
  external_bare.config = "config/sub/x.toml";
  // A native implementation that carries `tool`, `docs` and `codes`, so each of the three keys is
  // refused.
  Implementation external_codes = native();
  external_codes.tool = "t";
  external_codes.docs = "d";
  external_codes.codes = {"C901"};
  Implementation no_languages = native();
  no_languages.languages.clear();
  Implementation runtime_on_native = native();
  runtime_on_native.runtime = Runtime::Python;

  // The extension cases run in this context, because without it an extension is refused for its
  // kind, as the case `builtin extension` shows.
  const CatalogContext project{"acme", "AC"};
  struct ImplementationCase {
    std::string name;
    Implementation implementation;
    std::optional<CatalogContext> context;
    std::vector<std::string> expected;
  };
  const std::string builtin_extension =
      "implementation 0: `no-utils` is an extension, which runs code of the project: a rule of the built-in catalog "
      "is native, norvel, judgment or external";
  const std::vector<ImplementationCase> cases = {
      {"empty languages", no_languages, std::nullopt, {"implementation 0: languages is required and cannot be empty"}},
      {"runtime on a native",
       runtime_on_native,
       std::nullopt,
       {"implementation 0: runtime only applies to extensions"}},
      {"extension without runtime",
       extension(std::nullopt, "check.py"),
       project,
       {"implementation 0: an extension needs a runtime"}},
      {"python script", extension(Runtime::Python, "check.py"), project, {}},
      {"node scripts", extension(Runtime::Node, "check.mjs"), project, {}},
      {"builtin extension", extension(Runtime::Python, "check.py"), std::nullopt, {builtin_extension}},
      {"python without file",
       extension(Runtime::Python, std::nullopt),
       project,
       {"implementation 0: an extension with the runtime `python` must name its script with `file`"}},
      {"wrong script",
       extension(Runtime::Python, "check.js"),
       project,
       {"implementation 0: the runtime `python` runs a `.py` script, not `check.js`"}},
      {"wrong node script",
       extension(Runtime::Node, "check.py"),
       project,
       {"implementation 0: the runtime `node` runs a `.js` or `.mjs` script, not `check.py`"}},
      {"path",
       extension(Runtime::Python, "lib/check.py"),
       project,
       {"implementation 0: file `lib/check.py` must be a file of the folder of the rule"}},
      {"backslash",
       extension(Runtime::Python, "lib\\check.py"),
       project,
       {"implementation 0: file `lib\\\\check.py` must be a file of the folder of the rule"}},
      {"control characters are shown escaped",
       extension(Runtime::Python, "lib/\x1b[2J.py"),
       project,
       {"implementation 0: file `lib/\\u{1b}[2J.py` must be a file of the folder of the rule"}},
      {"no extension",
       extension(Runtime::Python, "check"),
       project,
       {"implementation 0: file `check` must be a file of the folder of the rule"}},
      {"dot first",
       extension(Runtime::Python, ".py"),
       project,
       {"implementation 0: file `.py` must be a file of the folder of the rule"}},
      {"dot last",
       extension(Runtime::Python, "check."),
       project,
       {"implementation 0: file `check.` must be a file of the folder of the rule"}},
      {"command", command_ok, project, {}},
      {"command with file and empty program",
       command_empty_word,
       project,
       {"implementation 0: the runtime `command` takes a `command` and no `file`",
        "implementation 0: an extension with the runtime `command` needs a `command` with a program, as `command = "
        "[\"sh\", \"check.sh\"]`"}},
      {"command without runtime command",
       stray_command,
       std::nullopt,
       {"implementation 0: `command` applies to the runtime `command` only"}},
      {"config on native",
       native_with_config,
       std::nullopt,
       {"implementation 0: `config` applies to an external implementation only"}},
      {"tool, docs, codes on native",
       external_codes,
       std::nullopt,
       {"implementation 0: `tool` applies to an external implementation only",
        "implementation 0: `docs` applies to an external implementation only",
        "implementation 0: `codes` applies to an external implementation only"}},
      {"native in a project",
       native(),
       project,
       {"implementation 0: `no-utils` is native, and the code of a native rule is in zarvek-core: a catalog of a "
        "project takes the other kinds"}},
  };
  for (const auto& c : cases) {
    Rule rule = good_rule();
    rule.implementations = {c.implementation};
    std::vector<std::string> got = messages(rule, &kStructure, c.context);
    // in a project catalog the id and code take the catalog's name and code; leave those out
    std::erase_if(got, [](const std::string& m) { return m.starts_with("id `") || m.starts_with("code `"); });
    EXPECT_EQ(got, c.expected) << c.name;
  }

  Rule externals = good_rule();
  // An external rule may not have these keys, so they are cleared to keep their messages out of
  // the list.
  externals.scope.reset();
  externals.needs.reset();
  externals.run_on.reset();
  externals.implementations = {external(), external_bare};
  // A valid config path on the first implementation: all three messages below belong to the second
  // one. They carry no implementation number, unlike those in the table.
  externals.implementations[0].config = "config/prek.toml";
  EXPECT_EQ(messages(externals), (std::vector<std::string>{
                                     "an external implementation needs `tool`",
                                     "an external implementation needs `docs`",
                                     "config `config/sub/x.toml` must be `config/<file>.toml`, the file of the project "
                                     "it goes into",
                                 }));
  // The four paths lack a file name before `.toml`, the `config/` folder, the `.toml` ending and
  // the file itself. Each must give exactly one issue; its wording is checked above.
  for (const std::string config : {"config/.toml", "prek.toml", "config/x.json", "config/"}) {
    externals.implementations = {external()};
    externals.implementations[0].config = config;
    EXPECT_EQ(messages(externals).size(), 1u) << config;
  }
}

TEST(RuleChecks, PrefilterMustBeARegexOfTheRuleDialect) {
  Rule rule = good_rule();
  // A pattern with an inline flag, a word boundary and escapes inside a class has to be accepted.
  // The raw string keeps the backslashes as the regex sees them.
  rule.prefilter = R"((?-u)\breturn[\s\\]*\{)";
  EXPECT_TRUE(messages(rule).empty());
  // Only the start of each message is compared, because the rest is the explanation of the regex
  // error.
  const struct {
    std::string prefilter;
    std::string message_start;
  } cases[] = {
      {"(unclosed", "prefilter `(unclosed` is not a valid regular expression: "},
      // an issue is one line, whatever the pattern holds
      {"a\r\n(", "prefilter `a\\r\\n(` is not a valid regular expression: "},
  };
  for (const auto& c : cases) {
    // The same rule is reused, which works because each round overwrites the prefilter and nothing
    // else was changed.
    rule.prefilter = c.prefilter;
    const auto got = messages(rule);
    // Stops the test before `got[0]` is read from an empty list.
    ASSERT_EQ(got.size(), 1u) << c.prefilter;
    EXPECT_TRUE(got[0].starts_with(c.message_start)) << got[0];
    // Looks through the whole message and not just its start, since the explanation after the
    // colon could also bring in a line break from the pattern.
    EXPECT_EQ(got[0].find_first_of("\r\n"), std::string::npos) << got[0];
  }
}

}  // namespace

// The texts that the site, the rules block and the listings write on one line refuse a line
// break and every other control a terminal or a line-reading log acts on, naming the field and
// never quoting the text; other characters, non-ASCII ones included, pass.
TEST(RuleChecks, OneLineTextsHoldNoControlCharacter) {
  // Builds the expected message from the field name alone. As whole messages are compared, a case
  // would fail if the refused text were quoted in it.
  const auto refused = [](std::string_view field) {
    return fmt::format("{} must be one line of text, without a line break, a tab or another control character", field);
  };
  // Controls are judged by character and not by byte. In UTF-8 the long dash of the accepted
  // summary is E2 80 94, whose last two bytes lie in the range of the C1 controls, so a check on
  // bytes would refuse it. The bidirectional override is refused along with the controls.
  expect_cases({
      {"a summary with a line feed", [](Rule& r) { r.summary = "first\n| `x` | row |"; }, {refused("`summary`")}},
      {"a summary with an escape", [](Rule& r) { r.summary = "red \x1b[31m"; }, {refused("`summary`")}},
      {"a summary with a bell and a tab", [](Rule& r) { r.summary = "ding\x07\tdong"; }, {refused("`summary`")}},
      {"a summary with a C1 control", [](Rule& r) { r.summary = "csi \u009b2J"; }, {refused("`summary`")}},
      {"a summary with a bidirectional override",
       [](Rule& r) { r.summary = "admin\u202e txt"; },
       {refused("`summary`")}},
      {"a summary with a carriage return", [](Rule& r) { r.summary = "over\rwrite"; }, {refused("`summary`")}},
      {"a summary of other characters", [](Rule& r) { r.summary = "café — \"quoted\" | piped \\ \u00a0"; }, {}},
      {"a tag",
       [](Rule& r) {
         // The first tag is fine and the second is not, so the check has to go past the first
         // entry. The message names the field and not the tag at fault.
         r.tags = {"ok", "bad\ntag"};
       },
       {refused("`tags`")}},
      {"an alias", [](Rule& r) { r.aliases = {"old\u2066name"}; }, {refused("`aliases`")}},
      {"the replaced name", [](Rule& r) { r.replaces = "old\x1b"; }, {refused("`replaces`")}},
      {"the tool and docs of an external implementation, and the languages of another",
       [](Rule& r) {
         Implementation tool = external();
         tool.tool = "ruff\n";
         tool.docs = "https://example.org/\x1b]8;;";
         Implementation languages = native();
         languages.languages = {"python", "\u200fjs"};
         // The clean native implementation goes first so that the numbers in the messages are 1
         // and 2, which shows that they follow the position in the list.
         r.implementations = {native(), tool, languages};
       },
       {refused("implementation 1: `tool`"), refused("implementation 1: `docs`"),
        refused("implementation 2: `languages`")}},
      {"every field at once, in order",
       [](Rule& r) {
         // emplace_back returns the new tag, so this one line sets both the tag and the summary to
         // a line feed. The messages come in the fixed order summary, aliases, replaces, tags, not
         // in the order of these assignments.
         r.summary = r.tags.emplace_back("\n");
         r.aliases = {"\n"};
         r.replaces = "\n";
       },
       {refused("`summary`"), refused("`aliases`"), refused("`replaces`"), refused("`tags`")}},
  });
}
