// The rule.toml reader with its implementation, option and question records: what reads, and
// the exact message of each refusal.
#include "zarvek-catalog/rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarvek_catalog;

// The six required keys, with the values of the three that the tests vary written as given.
std::string required_keys(const std::string& status, const std::string& enabled, const std::string& severity) {
  // The three arguments are pasted in as raw TOML, so a string value must bring its own quotes.
  // That lets a test pass `1` as a status or a quoted "true" as a boolean. The text ends with a
  // newline and opens no table, so keys appended to it are still root keys.
  return "id = \"no-utils\"\ncode = \"ZVSTRUC002\"\nsummary = \"No catch-all modules\"\nstatus = " + status +
         "\ndefault-enabled = " + enabled + "\ndefault-severity = " + severity + "\n";
}

const std::string kRequired = required_keys("\"stable\"", "true", "\"error\"");

// The required keys, then `more`.
std::string rule_with(const std::string& more) { return kRequired + more; }

// One implementation table after the required keys.
std::string implementation_with(const std::string& body) { return rule_with("[[implementations]]\n" + body); }

// A judgment implementation whose question table holds `body`.
std::string question_with(const std::string& body) {
  // In TOML the header `[implementations.question]` belongs to the latest `[[implementations]]`
  // entry, so `kind` and `languages` must be written before it. Anything in `body` lands in the
  // question table until another header is opened.
  return implementation_with("kind = \"judgment\"\nlanguages = [\"python\"]\n[implementations.question]\n" + body);
}

// The message is compared whole, so a change of wording or punctuation in the reader fails the
// case.
struct Refusal {
  std::string text;
  std::string message;
};

// The assertion guards the call to `error()`, which is valid only when there is no value. It
// returns from this helper alone: the remaining cases of the list are skipped, but the calling
// test carries on with its next statement.
void expect_refusals(const std::vector<Refusal>& cases) {
  for (const auto& c : cases) {
    const auto rule = read_rule_toml(c.text);
    ASSERT_FALSE(rule.has_value()) << c.text;
    EXPECT_EQ(rule.error().message, c.message) << c.text;
  }
}

// A gtest ASSERT cannot be used in a function that returns a value, so a failed read is recorded
// and a default Rule is returned. Callers therefore check sizes before they index into lists such
// as `implementations`.
Rule read_ok(const std::string& text) {
  auto rule = read_rule_toml(text);
  EXPECT_TRUE(rule.has_value()) << text << "\n" << (rule ? "" : rule.error().message);
  return rule ? *rule : Rule{};
}

TEST(RuleToml, TheRequiredKeysAloneGiveEmptyListsAndAbsentOptionals) {
  const Rule rule = read_ok(kRequired);
  EXPECT_EQ(rule.id, "no-utils");
  EXPECT_EQ(rule.code, "ZVSTRUC002");
  EXPECT_EQ(rule.status, Status::Stable);
  EXPECT_TRUE(rule.default_enabled);
  EXPECT_EQ(rule.default_severity, DefaultSeverity::Error);
  EXPECT_TRUE(rule.implementations.empty());
  EXPECT_TRUE(rule.options.empty());
  EXPECT_TRUE(rule.aliases.empty() && rule.tags.empty() && rule.files.empty() && rule.ignores.empty() &&
              rule.dependencies.empty());
  // Each operand is an optional tested for presence, not for its content, so a field set to an
  // empty string would fail here. PresentButEmptyIsNotAbsent covers the opposite side.
  EXPECT_FALSE(rule.standard || rule.replaces || rule.prefilter || rule.scope || rule.needs || rule.run_on);
  // These last fields have no key in `rule.toml`; `readme` and `family` are even refused as
  // unknown keys further down. Reading the text must leave them empty or absent.
  EXPECT_TRUE(rule.readme.empty());
  EXPECT_FALSE(rule.family || rule.catalog || rule.extends);
}

// An empty list or string in the text must stay distinguishable from a key that was not written,
// so the reader may not fold empty values into nullopt.
TEST(RuleToml, PresentButEmptyIsNotAbsent) {
  const Rule rule = read_ok(rule_with("run-on = []\nstandard = \"\"\nprefilter = \"\"\n"));
  ASSERT_TRUE(rule.run_on.has_value());
  EXPECT_TRUE(rule.run_on->empty());
  // Comparing an optional with a plain value also proves presence, because nullopt never equals a
  // string, not even an empty one.
  EXPECT_EQ(rule.standard, "");
  EXPECT_EQ(rule.prefilter, "");
}

// A value from a fixed set may be written as a string or as a table with one entry, whose key is
// the name and whose value is an empty table or an empty array. Both forms may be mixed in one
// list, as `run-on` does here.
TEST(RuleToml, ValueSetsReadStringsAndOneEntryTables) {
  const Rule rule = read_ok(rule_with(
      "scope = { project = [] }\nneeds = { syntax = {} }\nrun-on = [\"type\", { cli = {} }]\n"
      "[[implementations]]\nkind = \"extension\"\nruntime = \"node\"\nlanguages = [\"*\"]\nstatus = \"preview\"\n"
      "when = \"pull-request\"\n"));
  EXPECT_EQ(rule.scope, Scope::Project);
  EXPECT_EQ(rule.needs, Needs::Syntax);
  EXPECT_EQ(rule.run_on, (std::vector<RunOn>{RunOn::Type, RunOn::Cli}));
  ASSERT_EQ(rule.implementations.size(), 1u);
  EXPECT_EQ(rule.implementations[0].kind, ImplementationKind::Extension);
  EXPECT_EQ(rule.implementations[0].runtime, Runtime::Node);
  EXPECT_EQ(rule.implementations[0].status, Status::Preview);
  EXPECT_EQ(rule.implementations[0].when, When::PullRequest);
}

TEST(RuleToml, EveryValueSetRefusesOtherNamesWithItsList) {
  // Names are matched with their case, so `Stable` is refused. The wording depends on the size of
  // the set: two names are joined with "or", while three or more follow "one of". The kind `rust`
  // is reported although `languages` is missing as well, because missing fields are looked for
  // only after the keys that are present have been read.
  expect_refusals({
      {required_keys("\"Stable\"", "true", "\"error\""),
       "unknown variant `Stable`, expected one of `preview`, `stable`, `deprecated`, `removed`"},
      {required_keys("\"stable\"", "true", "\"off\""),
       "unknown variant `off`, expected one of `error`, `warning`, `info`"},
      {rule_with("scope = \"all\"\n"), "unknown variant `all`, expected `file` or `project`"},
      {rule_with("needs = \"tree\"\n"), "unknown variant `tree`, expected one of `path`, `bytes`, `syntax`"},
      {rule_with("run-on = [\"cli\", \"edit\"]\n"), "unknown variant `edit`, expected one of `cli`, `save`, `type`"},
      {implementation_with("kind = \"rust\"\n"),
       "unknown variant `rust`, expected one of `native`, `norvel`, `extension`, `judgment`, `external`"},
      {implementation_with("kind = \"extension\"\nruntime = \"deno\"\n"),
       "unknown variant `deno`, expected one of `python`, `node`, `command`"},
      {implementation_with("kind = \"judgment\"\nwhen = \"commit\"\n"),
       "unknown variant `commit`, expected one of `edit`, `turn`, `pull-request`"},
      {rule_with("[options.warn]\ntype = \"float\"\ndefault = 1.5\n"),
       "unknown variant `float`, expected one of `int`, `bool`, `string`"},
  });
}

TEST(RuleToml, ValueSetShapes) {
  // The table form is checked in steps: there must be one entry, then its key must be a known
  // name, then its value must be empty. So `{ all = {} }` fails on the name, and `{ project = 1 }`
  // gets past the name and fails on the value. An empty table and a table with two entries have
  // different wordings. A number is not accepted as an index into the set, unlike the `type` of a
  // question.
  expect_refusals({
      {required_keys("1", "true", "\"error\""), "wanted string or table"},
      {rule_with("scope = 1.5\n"), "wanted string or table"},
      {rule_with("scope = true\n"), "wanted string or table"},
      {rule_with("scope = [\"file\"]\n"), "wanted string or table"},
      {rule_with("scope = 1979-05-27T07:32:00Z\n"), "wanted string or table"},
      {rule_with("scope = {}\n"), "wanted exactly 1 element, found 0 elements"},
      {rule_with("scope = { file = {}, project = {} }\n"), "wanted exactly 1 element, more than 1 element"},
      {rule_with("scope = { all = {} }\n"), "unknown variant `all`, expected `file` or `project`"},
      {rule_with("scope = { project = 1 }\n"), "expected table, found integer"},
      {rule_with("scope = { project = \"x\" }\n"), "expected table, found string"},
      {rule_with("scope = { project = 1979-05-27 }\n"), "expected table, found datetime"},
      {rule_with("scope = { file = { a = 1 } }\n"), "expected empty table"},
      {rule_with("scope = { file = [1] }\n"), "expected empty array"},
  });
}

TEST(RuleToml, KeysTypesAndMissingFields) {
  // The list follows one fixed order and uses the hyphenated spellings, which is why `run_on` is
  // refused. It is shared by the cases because the message must repeat it in full.
  const std::string all_keys =
      "one of `id`, `code`, `standard`, `summary`, `status`, `aliases`, `replaces`, `tags`, `files`, `ignores`, "
      "`prefilter`, `scope`, `needs`, `run-on`, `default-enabled`, `default-severity`, `dependencies`, `options`, "
      "`implementations`";
  // Missing fields are reported one at a time in the fixed key order, so the cases add one key
  // after another to reach the next message. A wrong type is found earlier: `summary` holding a
  // date fails on the date although `id` is missing too. Dates and times are described as a map. A
  // second `id` is stopped as a duplicate key.
  expect_refusals({
      {rule_with("bogus = 1\n"), "unknown field `bogus`, expected " + all_keys},
      {rule_with("readme = \"x\"\n"), "unknown field `readme`, expected " + all_keys},
      {rule_with("family = \"x\"\n"), "unknown field `family`, expected " + all_keys},
      {rule_with("run_on = []\n"), "unknown field `run_on`, expected " + all_keys},
      {"summary = \"s\"\n", "missing field `id`"},
      {"id = \"a\"\nsummary = \"s\"\n", "missing field `code`"},
      {"id = \"a\"\ncode = \"c\"\n", "missing field `summary`"},
      {"id = \"a\"\ncode = \"c\"\nsummary = \"s\"\n", "missing field `status`"},
      {"id = \"a\"\ncode = \"c\"\nsummary = \"s\"\nstatus = \"stable\"\n", "missing field `default-enabled`"},
      {"id = \"a\"\ncode = \"c\"\nsummary = \"s\"\nstatus = \"stable\"\ndefault-enabled = false\n",
       "missing field `default-severity`"},
      {required_keys("\"stable\"", "\"true\"", "\"error\""), "invalid type: string \"true\", expected a boolean"},
      {rule_with("tags = \"x\"\n"), "invalid type: string \"x\", expected a sequence"},
      {rule_with("tags = [\"x\", 2]\n"), "invalid type: integer `2`, expected a string"},
      {rule_with("aliases = [1.0]\n"), "invalid type: floating point `1.0`, expected a string"},
      {rule_with("standard = 71\n"), "invalid type: integer `71`, expected a string"},
      {rule_with("standard = false\n"), "invalid type: boolean `false`, expected a string"},
      {rule_with("prefilter = [\"x\"]\n"), "invalid type: sequence, expected a string"},
      {rule_with("replaces = { a = 1 }\n"), "invalid type: map, expected a string"},
      {"summary = 1979-05-27T07:32:00Z\n", "invalid type: map, expected a string"},
      {"summary = 07:32:00\n", "invalid type: map, expected a string"},
      {rule_with("[implementations]\nkind = \"native\"\n"), "invalid type: map, expected a sequence"},
      {rule_with("id = \"again\"\n"), "duplicate key"},
  });
}

TEST(RuleToml, TextThatIsNotTomlGivesTheReadersMessageWithoutPosition) {
  // The key has no value, so this fails as TOML before any rule field is looked at.
  const auto rule = read_rule_toml("id = \n");
  ASSERT_FALSE(rule.has_value());
  // The wording comes from the TOML reader, so the test asks only for some text that does not
  // mention a line.
  EXPECT_FALSE(rule.error().message.empty());
  EXPECT_EQ(rule.error().message.find("line"), std::string::npos) << rule.error().message;
}

TEST(RuleToml, TheFirstProblemInTheDocumentWins) {
  // Keys are taken in the order they are written, and the first bad one ends the read. Swapping
  // `bogus` and `id = 2` therefore swaps the message. None of these texts has the full set of
  // required keys, yet no missing field is reported, since that check comes after the keys.
  expect_refusals({
      {"bogus = 1\nid = 2\n",
       "unknown field `bogus`, expected one of `id`, `code`, `standard`, `summary`, "
       "`status`, `aliases`, `replaces`, `tags`, `files`, `ignores`, `prefilter`, `scope`, "
       "`needs`, `run-on`, `default-enabled`, `default-severity`, `dependencies`, `options`, "
       "`implementations`"},
      {"id = 2\nbogus = 1\n", "invalid type: integer `2`, expected a string"},
      {"scope = \"all\"\n[[implementations]]\nkind = \"rust\"\n",
       "unknown variant `all`, expected `file` or `project`"},
      {"[[implementations]]\nkind = \"rust\"\n[options]\nwarn = 3\n",
       "unknown variant `rust`, expected one of `native`, `norvel`, `extension`, `judgment`, `external`"},
      // a table header counts at the place of its first header, before later root keys
      {"[options]\nwarn = 3\n", "invalid type: integer `3`, expected struct OptionSpec"},
  });
}

TEST(RuleToml, Options) {
  // An option can be a table or an array read by position as type, default and min. In `max` the
  // 700 becomes the default and the 1 the min, and the fourth entry is dropped. In table form the
  // keys may come in either order, as `flag` shows.
  const Rule rule = read_ok(
      rule_with("[options]\nwarn = { type = \"int\", default = 400, min = 1 }\nmax = [\"int\", 700, 1, \"ignored\"]\n"
                "Big = { type = \"string\", default = 1979-05-27 }\nflag = { default = \"yes\", type = \"bool\" }\n"));
  std::vector<std::string> names;
  for (const auto& [name, spec] : rule.options) names.push_back(name);
  // The names come out sorted and not in the order written, which was warn, max, Big, flag.
  // Capitals sort before small letters, so `Big` leads.
  EXPECT_EQ(names, (std::vector<std::string>{"Big", "flag", "max", "warn"}));
  const OptionSpec& warn = rule.options.at("warn");
  EXPECT_EQ(warn.type, OptionType::Int);
  EXPECT_EQ(*warn.default_value.as_integer(), 400);
  EXPECT_EQ(warn.min, 1);
  EXPECT_EQ(*rule.options.at("max").default_value.as_integer(), 700);
  EXPECT_EQ(rule.options.at("max").min, 1);
  EXPECT_NE(rule.options.at("Big").default_value.as_date_time(), nullptr);  // stored as written
  EXPECT_EQ(*rule.options.at("flag").default_value.as_string(), "yes");     // not compared with its type
  // `min` is optional in the table form, and leaving it out gives an absent value, not 0.
  EXPECT_FALSE(rule.options.at("flag").min.has_value());
  // A bare `[options]` header reads the same as no header at all: an empty map.
  EXPECT_TRUE(read_ok(rule_with("[options]\n")).options.empty());

  // The array form needs all three entries, so `["int", 400]` is refused with its length, although
  // a table without `min` reads well. Where an option table is expected, a date is again described
  // as a map, and `[[options]]` counts as a sequence because it opens an array of tables.
  // Repeating an option name is refused as a duplicate key instead of letting the later one win.
  expect_refusals({
      {rule_with("options = 3\n"), "invalid type: integer `3`, expected a map"},
      {rule_with("[[options]]\nwarn = 1\n"), "invalid type: sequence, expected a map"},
      {rule_with("[options]\nwarn = 400\n"), "invalid type: integer `400`, expected struct OptionSpec"},
      {rule_with("[options]\nwarn = 1979-05-27\n"), "invalid type: map, expected struct OptionSpec"},
      {rule_with("[options]\nwarn = { type = \"int\", default = 1, max = 2 }\n"),
       "unknown field `max`, expected one of `type`, `default`, `min`"},
      {rule_with("[options]\nwarn = {}\n"), "missing field `type`"},
      {rule_with("[options]\nwarn = { type = \"int\" }\n"), "missing field `default`"},
      {rule_with("[options]\nwarn = { type = \"int\", default = 1, min = 1.5 }\n"),
       "invalid type: floating point `1.5`, expected i64"},
      {rule_with("[options]\nwarn = { type = \"int\", default = 1, min = \"1\" }\n"),
       "invalid type: string \"1\", expected i64"},
      {rule_with("[options]\nwarn = { type = 1, default = 1 }\n"), "wanted string or table"},
      {rule_with("[options]\nwarn = [\"int\", 400]\n"), "invalid length 2, expected struct OptionSpec with 3 elements"},
      {rule_with("[options]\nwarn = { type = \"int\", default = 1 }\nwarn = { type = \"int\", default = 2 }\n"),
       "duplicate key"},
  });
}

TEST(RuleToml, Implementations) {
  // The three entries cover a bare implementation, one with empty lists and one with the fields of
  // an outside tool. The order in the text is the order in `implementations`, and the indexes
  // below depend on it.
  const Rule rule = read_ok(rule_with(
      "[[implementations]]\nkind = \"native\"\nlanguages = [\"*\"]\n"
      "[[implementations]]\nkind = \"extension\"\nruntime = \"command\"\nlanguages = []\ncommand = []\n"
      "covered-by = []\n"
      "[[implementations]]\nkind = \"external\"\nlanguages = [\"python\", \"python\"]\ntool = \"t\"\ndocs = \"d\"\n"
      "codes = [\"C901\"]\nconfig = \"config/prek.toml\"\n"));
  ASSERT_EQ(rule.implementations.size(), 3u);
  const Implementation& native = rule.implementations[0];
  EXPECT_EQ(native.languages, (std::vector<std::string>{"*"}));
  // `file_text` has no key of its own and is refused when written, as a case below shows. Reading
  // the TOML leaves it absent, and attach_implementation_files fills it later.
  EXPECT_FALSE(native.runtime || native.status || native.file || native.command || native.when || native.question ||
               native.why_not_deterministic || native.tool || native.docs || native.config || native.file_text);
  EXPECT_TRUE(native.covered_by.empty() && native.codes.empty());
  ASSERT_TRUE(rule.implementations[1].command.has_value());  // empty, not absent
  EXPECT_TRUE(rule.implementations[1].command->empty());
  // Repeated languages are kept as written; the reader does not remove duplicates.
  EXPECT_EQ(rule.implementations[2].languages, (std::vector<std::string>{"python", "python"}));
  EXPECT_EQ(rule.implementations[2].codes, (std::vector<std::string>{"C901"}));
  EXPECT_EQ(rule.implementations[2].config, "config/prek.toml");

  // An implementation may also be an array, read by position in the order of the `fields` list
  // below. The 14th entry, "c", becomes `config`, and the 15th is dropped. The question inside is
  // an array as well, and it may stop after its instructions because boolean criteria are
  // optional.
  const Rule positional = read_ok(rule_with(
      "implementations = [[\"norvel\", { command = [] }, [\"python\"], \"stable\", \"python.yml\", [], \"edit\", "
      "[\"boolean\", \"i\"], [], \"w\", \"t\", \"d\", [], \"c\", \"ignored\"]]\n"));
  ASSERT_EQ(positional.implementations.size(), 1u);
  EXPECT_EQ(positional.implementations[0].kind, ImplementationKind::Norvel);
  EXPECT_EQ(positional.implementations[0].runtime, Runtime::Command);
  EXPECT_EQ(positional.implementations[0].file, "python.yml");
  EXPECT_EQ(positional.implementations[0].config, "c");

  const std::string fields =
      "one of `kind`, `runtime`, `languages`, `status`, `file`, `command`, `when`, `question`, `covered-by`, "
      "`why-not-deterministic`, `tool`, `docs`, `codes`, `config`";
  // Array entries are read one by one before the length matters: `["native", 3]` fails on the 3 as
  // a runtime, while `["native", { command = [] }]` has two good entries and fails on its length.
  // Key names must match in case and with hyphens, so `Kind` and `covered_by` are refused.
  expect_refusals({
      {implementation_with("Kind = \"native\"\n"), "unknown field `Kind`, expected " + fields},
      {implementation_with("kind = \"native\"\ncovered_by = []\n"), "unknown field `covered_by`, expected " + fields},
      {implementation_with("file_text = \"x\"\n"), "unknown field `file_text`, expected " + fields},
      {implementation_with("file = \"x\"\n"), "missing field `kind`"},
      {implementation_with("kind = \"native\"\n"), "missing field `languages`"},
      {implementation_with("kind = \"native\"\nlanguages = \"python\"\n"),
       "invalid type: string \"python\", expected a sequence"},
      {implementation_with("kind = \"native\"\nlanguages = [\"python\", 3]\n"),
       "invalid type: integer `3`, expected a string"},
      {implementation_with("kind = \"native\"\nlanguages = []\ncommand = \"sh\"\n"),
       "invalid type: string \"sh\", expected a sequence"},
      {rule_with("implementations = [\"native\"]\n"),
       "invalid type: string \"native\", expected struct Implementation"},
      {rule_with("implementations = [3]\n"), "invalid type: integer `3`, expected struct Implementation"},
      {rule_with("implementations = [1979-05-27]\n"), "invalid type: map, expected struct Implementation"},
      {rule_with("implementations = [[\"native\", 3]]\n"), "wanted string or table"},
      {rule_with("implementations = [[\"native\", { command = [] }]]\n"),
       "invalid length 2, expected struct Implementation with 14 elements"},
  });
}

TEST(RuleToml, Questions) {
  // The question is returned by value because the Rule is local to the lambda. Callers keep it in
  // a variable, since question_criteria_texts returns views, which are good only as long as the
  // question they look into.
  const auto question_of = [](const std::string& text) {
    const Rule rule = read_ok(text);
    return rule.implementations.empty() ? std::optional<Question>{} : rule.implementations[0].question;
  };
  const auto boolean = question_of(question_with("instructions = \"i\"\ntype = \"boolean\"\n"));
  ASSERT_TRUE(boolean.has_value());
  ASSERT_TRUE(std::holds_alternative<Question::Boolean>(boolean->value));  // `type` may come last
  EXPECT_FALSE(std::get<Question::Boolean>(boolean->value).criteria.has_value());
  EXPECT_TRUE(question_criteria_texts(*boolean).empty());

  const auto both = question_of(
      question_with("type = \"boolean\"\ninstructions = \"i\"\ncriteria = { false = \"no\", true = \"yes\" }\n"));
  // The text for `true` comes first although the table lists `false` first, so the order is fixed
  // by the reader's side and not by the document.
  EXPECT_EQ(question_criteria_texts(*both), (std::vector<std::string_view>{"yes", "no"}));
  const auto only_false =
      question_of(question_with("type = \"boolean\"\ninstructions = \"i\"\ncriteria = { false = \"no\" }\n"));
  // A side that was not given is left out of the list, not returned as an empty text.
  EXPECT_EQ(question_criteria_texts(*only_false), (std::vector<std::string_view>{"no"}));

  const auto choice = question_of(question_with(
      "type = \"choice\"\ninstructions = \"i\"\nviolating = [\"b\"]\n[implementations.question.criteria]\n"
      "b = \"bee\"\na = \"ay\"\nc = \"see\"\n"));
  const auto& options = std::get<Question::Choice>(choice->value).criteria;
  // Unlike the rule's options, which are sorted by name, choice criteria keep the order of the
  // document: b, a, c. Storing them in a sorted map would break this.
  EXPECT_EQ(options, (std::vector<ChoiceOption>{{"b", "bee"}, {"a", "ay"}, {"c", "see"}}));
  EXPECT_EQ(question_criteria_texts(*choice), (std::vector<std::string_view>{"bee", "ay", "see"}));

  // `type` may be a number that selects the variant by position: 0 is boolean, 1 is choice and 2
  // is score. `violatingFrom` is spelled in camel case, unlike the hyphenated keys elsewhere in
  // the format.
  const auto score = question_of(
      question_with("type = 2\ninstructions = \"i\"\ncriteria = [\"low\", \"mid\", \"high\"]\nviolatingFrom = 2\n"));
  EXPECT_EQ(std::get<Question::Score>(score->value).violating_from, 2u);
  EXPECT_EQ(question_criteria_texts(*score), (std::vector<std::string_view>{"low", "mid", "high"}));

  // In array form the type comes first, here 1 for choice, then the instructions, the criteria and
  // the violating names.
  const auto positional = question_of(
      implementation_with("kind = \"judgment\"\nlanguages = []\nquestion = [1, \"i\", { a = \"x\" }, [\"a\"]]\n"));
  EXPECT_EQ(std::get<Question::Choice>(positional->value).violating, (std::vector<std::string>{"a"}));
  // Boolean criteria can be an array too, with the text for `true` first. A single entry sets that
  // side and leaves `false` absent.
  const auto positional_boolean = question_of(
      implementation_with("kind = \"judgment\"\nlanguages = []\nquestion = [\"boolean\", \"i\", [\"t\"]]\n"));
  EXPECT_EQ(question_criteria_texts(*positional_boolean), (std::vector<std::string_view>{"t"}));
}

TEST(RuleToml, QuestionRefusals) {
  // The value is written inline, so a case can put a string, a number, a date or an array where
  // the question belongs. question_with cannot do that, because its header has already made the
  // question a table.
  const auto with_value = [](const std::string& value) {
    return implementation_with("kind = \"judgment\"\nlanguages = []\nquestion = " + value + "\n");
  };
  // The type decides which keys are known, so `violating` is refused for a score and accepted for
  // a choice. Array lengths are counted without the type: `["boolean"]` has length 0 and
  // `["boolean", "i", [], 1]` has length 3. Surplus entries are refused here, while implementation
  // and option arrays drop them. Of the numbers, 3 is past the last index and -1 is not taken as
  // an index at all, hence the two wordings. A date in place of the question reads like a table
  // with no `type`. Missing fields are named in the order instructions, criteria, then the
  // variant's own key.
  expect_refusals({
      {question_with("instructions = \"i\"\n"), "missing field `type`"},
      {with_value("{}"), "missing field `type`"},
      {question_with("type = \"Boolean\"\n"),
       "unknown variant `Boolean`, expected one of `boolean`, `choice`, `score`"},
      {question_with("type = 3\n"), "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {question_with("type = -1\n"), "invalid type: integer `-1`, expected variant identifier"},
      {question_with("type = true\n"), "invalid type: boolean `true`, expected variant identifier"},
      {question_with("type = { score = {} }\n"), "invalid type: map, expected variant identifier"},
      // `type` is read before any other key, wherever it stands
      {question_with("bogus = 1\ntype = \"nope\"\n"),
       "unknown variant `nope`, expected one of `boolean`, `choice`, `score`"},
      {question_with("type = \"score\"\nviolating = []\n"),
       "unknown field `violating`, expected one of `instructions`, `criteria`, `violatingFrom`"},
      {question_with("type = \"boolean\"\nviolatingFrom = 1\n"),
       "unknown field `violatingFrom`, expected `instructions` or `criteria`"},
      {question_with("type = \"choice\"\nname = 1\n"),
       "unknown field `name`, expected one of `instructions`, `criteria`, `violating`"},
      {question_with("type = \"boolean\"\ninstructions = 1\n"), "invalid type: integer `1`, expected a string"},
      {question_with("type = \"boolean\"\ncriteria = { maybe = \"x\" }\n"),
       "unknown field `maybe`, expected `true` or `false`"},
      {question_with("type = \"boolean\"\ncriteria = \"x\"\n"),
       "invalid type: string \"x\", expected struct BooleanCriteria"},
      {question_with("type = \"boolean\"\ncriteria = { true = 1 }\n"), "invalid type: integer `1`, expected a string"},
      {question_with("type = \"boolean\"\ncriteria = [\"t\", \"f\", \"x\"]\n"),
       "invalid length 3, expected 2 elements in sequence"},
      {question_with("type = \"choice\"\ncriteria = [\"a\"]\n"),
       "invalid type: sequence, expected a table of options, each with its text"},
      {question_with("type = \"choice\"\ncriteria = { a = 1 }\n"), "invalid type: integer `1`, expected a string"},
      {question_with("type = \"choice\"\nviolating = \"a\"\n"), "invalid type: string \"a\", expected a sequence"},
      {question_with("type = \"score\"\nviolatingFrom = -1\n"), "invalid value: integer `-1`, expected usize"},
      {question_with("type = \"score\"\nviolatingFrom = \"2\"\n"), "invalid type: string \"2\", expected usize"},
      {question_with("type = \"score\"\nviolatingFrom = 1.0\n"), "invalid type: floating point `1.0`, expected usize"},
      {question_with("type = \"score\"\ncriteria = [1]\n"), "invalid type: integer `1`, expected a string"},
      {question_with("type = \"boolean\"\n"), "missing field `instructions`"},
      {question_with("type = \"choice\"\ninstructions = \"i\"\ncriteria = {}\n"), "missing field `violating`"},
      {question_with("type = \"score\"\ninstructions = \"i\"\n"), "missing field `criteria`"},
      {question_with("type = \"score\"\ninstructions = \"i\"\ncriteria = []\n"), "missing field `violatingFrom`"},
      {with_value("\"boolean\""), "invalid type: string \"boolean\", expected internally tagged enum Question"},
      {with_value("1"), "invalid type: integer `1`, expected internally tagged enum Question"},
      {with_value("1979-05-27"), "missing field `type`"},
      {with_value("[]"), "missing field `type`"},
      {with_value("[\"boolean\"]"), "invalid length 0, expected struct variant Question::Boolean with 2 elements"},
      {with_value("[\"boolean\", \"i\", [], 1]"), "invalid length 3, expected 2 elements in sequence"},
      {with_value("[\"choice\", \"i\", {}]"),
       "invalid length 2, expected struct variant Question::Choice with 3 elements"},
      {with_value("[\"score\", \"i\", [], 1, 2]"), "invalid length 4, expected 3 elements in sequence"},
      {with_value("[\"score\", \"i\"]"), "invalid length 1, expected struct variant Question::Score with 3 elements"},
      {with_value("[5, \"i\"]"), "invalid value: integer `5`, expected variant index 0 <= i < 3"},
  });
}

}  // namespace
