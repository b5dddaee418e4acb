// The JSON view of rule documents, byte for byte: rule objects in every form, relations,
// transformations in both forms, fixers in all three, globs, labels, metadata and its errors.
#include "norvel-config/rule_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "norvel-config/rule_config_reader.hpp"
#include "platform/json/write.hpp"
#include "platform/yaml/reader.hpp"

namespace {

// Ends in a newline so that a test can append the one key it is about. Tests of `rule` itself
// build their own text, as this one already holds that key.
const std::string kHead = "language: Python\nrule: {kind: identifier}\n";

// The view of a document, or what kept it from being made.
std::expected<platform::json::JsonValue, std::string> json_of(const std::string& text) {
  auto documents = platform::yaml::read_yaml_documents(text);
  if (documents.size() != 1 || !documents.front()) return std::unexpected("not one YAML document");
  // The document is read but not compiled, so kinds such as `a` and undefined utilities such as
  // `u` can appear in the rows below.
  auto config = norvel_config::read_rule_config_yaml(*documents.front());
  // The "read: " and "error: " prefixes tell which stage refused. A metadata row expecting "error:
  // ..." therefore also shows that the reader accepted the document.
  if (!config) return std::unexpected("read: " + config.error().display());
  auto json = norvel_config::rule_config_json(*config);
  if (!json) return std::unexpected("error: " + json.error().display());
  return std::move(*json);
}

// The view written compactly, or the error.
std::string view(const std::string& text) {
  // An error is returned as ordinary text, so it shows up as a readable mismatch in the caller's
  // EXPECT_EQ.
  auto json = json_of(text);
  return json ? platform::json::write_json(*json) : json.error();
}

// One member of the view, written compactly, or the error.
std::string member(const std::string& text, std::string_view key) {
  auto json = json_of(text);
  if (!json) return json.error();
  const platform::json::JsonValue* value = json->find(key);
  // "missing" means that the view has no such key, which differs from "null", the form in which
  // the view writes an optional top-level member that the document left out.
  return value == nullptr ? "missing" : platform::json::write_json(*value);
}

// `yaml` is the value of a single key, not a document; each test puts its own prefix and key in
// front of it.
struct Row {
  std::string yaml;
  std::string json;
};

TEST(RuleJson, EveryMemberOfAMinimalDocument) {
  // Absent top-level members are still written: `id` and `message` as empty strings, `severity` as
  // "hint", the others as null. The rule object differs, as it shows just the keys that were
  // given.
  EXPECT_EQ(view(kHead),
            "{\"constraints\":null,\"files\":null,\"fix\":null,\"id\":\"\",\"ignores\":null,\"labels\":null,"
            "\"language\":\"Python\",\"message\":\"\",\"metadata\":null,\"note\":null,\"rewriters\":null,"
            "\"rule\":{\"kind\":\"identifier\"},\"severity\":\"hint\",\"transform\":null,\"url\":null,\"utils\":null}");
}

TEST(RuleJson, RuleObjects) {
  // Unset rule keys are left out, but the structures inside are filled in: a relation gains
  // `field` null and `stopBy` "neighbor", an nthChild object gains `ofRule` null and `reverse`
  // false, and a context pattern gains null for its missing parts. A relation's own rule keys sit
  // beside `field` and `stopBy` rather than in a nested object. An empty `all` stays `[]`, so it
  // can be told from an absent one.
  const Row rows[] = {
      {"{kind: a}", R"j({"kind":"a"})j"},
      {"{pattern: 'f($A)', regex: x}", R"j({"pattern":"f($A)","regex":"x"})j"},
      {"{pattern: {context: 'f($A)', selector: call}}",
       R"j({"pattern":{"context":"f($A)","selector":"call","strictness":null}})j"},
      {"{pattern: {context: x, strictness: relaxed}}",
       R"j({"pattern":{"context":"x","selector":null,"strictness":"relaxed"}})j"},
      {"{nthChild: 2}", R"j({"nthChild":2})j"},
      {"{nthChild: '2n+1'}", R"j({"nthChild":"2n+1"})j"},
      {"{nthChild: {position: 1}}", R"j({"nthChild":{"ofRule":null,"position":1,"reverse":false}})j"},
      {"{nthChild: {position: '-n+3', ofRule: {kind: a}, reverse: true}}",
       R"j({"nthChild":{"ofRule":{"kind":"a"},"position":"-n+3","reverse":true}})j"},
      {"{range: {start: {line: 1, column: 2}, end: {line: 3}}}",
       R"j({"range":{"end":{"column":null,"line":3},"start":{"column":2,"line":1}}})j"},
      {"{inside: {kind: a}}", R"j({"inside":{"field":null,"kind":"a","stopBy":"neighbor"}})j"},
      {"{has: {kind: a, stopBy: end, field: body}}", R"j({"has":{"field":"body","kind":"a","stopBy":"end"}})j"},
      {"{precedes: {kind: a, stopBy: {kind: b}}, follows: {pattern: x}}",
       R"j({"follows":{"field":null,"pattern":"x","stopBy":"neighbor"},"precedes":{"field":null,"kind":"a","stopBy":{"kind":"b"}}})j"},
      {"{all: [], any: [{kind: a}], not: {regex: x}}", R"j({"all":[],"any":[{"kind":"a"}],"not":{"regex":"x"}})j"},
      {"{matches: u}", R"j({"matches":"u"})j"},
      {"{matches: {u: {ARG: {kind: a}}}}", R"j({"matches":{"u":{"ARG":{"kind":"a"}}}})j"},
  };
  for (const Row& row : rows) EXPECT_EQ(member("language: Python\nrule: " + row.yaml, "rule"), row.json) << row.yaml;
}

TEST(RuleJson, Transformations) {
  // The string form passes through unparsed, while the object and list forms both come out as an
  // object with named arguments. `[$B, ~, 3]` is read by position as source, startChar, endChar,
  // which gives startChar null and endChar 3. The unknown key `start` in the second row does not
  // reach the output. In the replace row, YAML single quotes keep the backslash as it is and JSON
  // then doubles it.
  const Row rows[] = {
      {"{A: 'substring($B, startChar=1)'}", R"j({"A":"substring($B, startChar=1)"})j"},
      {"{A: {substring: {source: $B, startChar: -2, start: 1}}}",
       R"j({"A":{"substring":{"endChar":null,"source":"$B","startChar":-2}}})j"},
      {"{A: {substring: [$B, ~, 3]}}", R"j({"A":{"substring":{"endChar":3,"source":"$B","startChar":null}}})j"},
      {R"j({A: {replace: {source: $B, replace: '\s+', by: ' '}}})j",
       R"j({"A":{"replace":{"by":" ","replace":"\\s+","source":"$B"}}})j"},
      {"{A: {convert: {source: $B, toCase: snakeCase}}}",
       R"j({"A":{"convert":{"separatedBy":null,"source":"$B","toCase":"snakeCase"}}})j"},
      {"{A: {convert: [$B, kebabCase, [dash, caseChange]]}}",
       R"j({"A":{"convert":{"separatedBy":["dash","caseChange"],"source":"$B","toCase":"kebabCase"}}})j"},
      {"{A: {rewrite: {source: $$$B, rewriters: [r, s]}}}",
       R"j({"A":{"rewrite":{"joinBy":null,"rewriters":["r","s"],"source":"$$$B"}}})j"},
      {"{A: {rewrite: {source: $B, rewriters: [], joinBy: ', '}}}",
       R"j({"A":{"rewrite":{"joinBy":", ","rewriters":[],"source":"$B"}}})j"},
  };
  for (const Row& row : rows) EXPECT_EQ(member(kHead + "transform: " + row.yaml, "transform"), row.json) << row.yaml;
}

TEST(RuleJson, FixersGlobsAndLabels) {
  // A list has two meanings. If it starts with a plain string it is one fixer given by position,
  // in the order template, expandEnd, expandStart, title; a list of objects is several fixers and
  // stays an array. Unlike relations or labels, a fixer omits its unset members instead of writing
  // null.
  const Row fixes[] = {
      {"x", R"j("x")j"},
      {"{template: t}", R"j({"template":"t"})j"},
      {"{template: t, expandEnd: {kind: ','}, title: T}",
       R"j({"expandEnd":{"field":null,"kind":",","stopBy":"neighbor"},"template":"t","title":"T"})j"},
      {"[t, {kind: a}, {kind: b}, T]",
       R"j({"expandEnd":{"field":null,"kind":"a","stopBy":"neighbor"},"expandStart":{"field":null,"kind":"b",)j"
       R"j("stopBy":"neighbor"},"template":"t","title":"T"})j"},
      {"[{template: a, title: A}, {template: b, title: B, expandStart: {kind: x, stopBy: end}}]",
       R"j([{"template":"a","title":"A"},{"expandStart":{"field":null,"kind":"x","stopBy":"end"},"template":"b","title":"B"}])j"},
  };
  for (const Row& row : fixes) EXPECT_EQ(member(kHead + "fix: " + row.yaml, "fix"), row.json) << row.yaml;
  // A plain glob stays a string, while an object glob gets `caseInsensitive` false when it does
  // not say.
  EXPECT_EQ(member(kHead + "files: ['*.py', {glob: a, caseInsensitive: true}, {glob: b}]", "files"),
            R"j(["*.py",{"caseInsensitive":true,"glob":"a"},{"caseInsensitive":false,"glob":"b"}])j");
  // An empty list is kept apart from an absent one, which the minimal document shows as null.
  EXPECT_EQ(member(kHead + "ignores: []", "ignores"), "[]");
  // `B` is given first but `A` is written first: labels come out in key order, not in document
  // order.
  EXPECT_EQ(member(kHead + "labels: {B: {style: secondary, message: m}, A: {style: primary}}", "labels"),
            R"j({"A":{"message":null,"style":"primary"},"B":{"message":"m","style":"secondary"}})j");
}

TEST(RuleJson, Metadata) {
  // JSON keys must be strings, so integer, boolean and finite float keys are converted, while
  // null, list and map keys are refused. Sorting happens on the converted text, hence "-3" before
  // "1". The keys `1` and `'1'` differ in YAML but become the same string, which is an error
  // rather than a silent loss of one entry. An infinite float is null as a value but an error as a
  // key. The `big` and `small` rows are the largest unsigned and smallest signed 64-bit integers,
  // which a double could not carry exactly.
  const Row rows[] = {
      {"{n: 1, neg: -2, f: 1.5, inf: .inf, s: x, b: true, nil: ~, list: [1, {k: v}]}",
       R"j({"b":true,"f":1.5,"inf":null,"list":[1,{"k":"v"}],"n":1,"neg":-2,"nil":null,"s":"x"})j"},
      {"{big: 18446744073709551615, small: -9223372036854775808, tiny: 1.0e-300}",
       R"j({"big":18446744073709551615,"small":-9223372036854775808,"tiny":1e-300})j"},
      {"{m: {1: a, true: b, 2.5: c, -3: d}}", R"j({"m":{"-3":"d","1":"a","2.5":"c","true":"b"}})j"},
      {"{m: {~: a}}", "error: key must be a string"},
      {"{m: {[a]: b}}", "error: key must be a string"},
      {"{m: {{a: 1}: b}}", "error: key must be a string"},
      {"{m: {.nan: a}}", "error: float key must be finite (got NaN or +/-inf)"},
      {"{m: {-.inf: a}}", "error: float key must be finite (got NaN or +/-inf)"},
      {"{m: {1: a, '1': b}}", "error: key \"1\" is given twice once written as a string"},
      {"{m: {true: a, 'true': b}}", "error: key \"true\" is given twice once written as a string"},
  };
  for (const Row& row : rows) EXPECT_EQ(member(kHead + "metadata: " + row.yaml, "metadata"), row.json) << row.yaml;
}

TEST(RuleJson, AWholeDocument) {
  // The language alias `ts` comes out under its full name. The rewriter gets the same null filling
  // as the document, but over its own smaller set of members, without severity, message or the
  // like.
  const std::string text =
      "id: no-print\nlanguage: ts\nmessage: 'do not print $A'\nnote: a note\nseverity: error\nurl: https://x\n"
      "rule: {pattern: 'print($A)'}\nconstraints: {A: {kind: identifier}}\nutils: {u: {kind: string}}\n"
      "transform: {B: 'convert($A, toCase=upperCase)'}\nfix: 'log($B)'\n"
      "rewriters:\n  - {id: r, fix: R, rule: {kind: identifier}}\n"
      "labels: {A: {style: primary}}\nfiles: ['src/**']\nignores: ['test/**']\nmetadata: {owner: me}\n";
  EXPECT_EQ(
      view(text),
      "{\"constraints\":{\"A\":{\"kind\":\"identifier\"}},\"files\":[\"src/**\"],\"fix\":\"log($B)\","
      "\"id\":\"no-print\",\"ignores\":[\"test/**\"],\"labels\":{\"A\":{\"message\":null,\"style\":\"primary\"}},"
      "\"language\":\"TypeScript\",\"message\":\"do not print $A\",\"metadata\":{\"owner\":\"me\"},"
      "\"note\":\"a note\",\"rewriters\":[{\"constraints\":null,\"fix\":\"R\",\"id\":\"r\","
      "\"rule\":{\"kind\":\"identifier\"},\"transform\":null,\"utils\":null}],\"rule\":{\"pattern\":\"print($A)\"},"
      "\"severity\":\"error\",\"transform\":{\"B\":\"convert($A, toCase=upperCase)\"},\"url\":\"https://x\","
      "\"utils\":{\"u\":{\"kind\":\"string\"}}}");
  // the order of keys in the YAML does not show
  EXPECT_EQ(view("rule: {kind: a, regex: b}\nlanguage: Python\nseverity: info\nid: x"),
            view("id: x\nseverity: info\nlanguage: Python\nrule: {regex: b, kind: a}"));
}

}  // namespace
