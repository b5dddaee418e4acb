// The extension protocol: requests byte for byte, judged replies, and the result records.
#include "zarvek-ext/protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/parse.hpp"
#include "platform/json/write.hpp"
#include "zarvek-ext/records.hpp"

namespace {

using zarvek_ext::ExtensionFile;

// Each request is compared as a whole string, so a change in key order, spacing or the closing
// newline fails here. Sorting also holds inside `params`, where `client` comes before
// `protocolVersion`.
TEST(ExtensionRequests, AreCompactWithSortedKeysOnOneLine) {
  EXPECT_EQ(zarvek_ext::request_line(1, "initialize", zarvek_ext::initialize_params()),
            R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"client":"zarvek","protocolVersion":1}})"
            "\n");
  // Null params are still written as `"params":null`; the key is not dropped.
  EXPECT_EQ(zarvek_ext::request_line(4, "shutdown", platform::json::JsonValue(nullptr)),
            R"({"id":4,"jsonrpc":"2.0","method":"shutdown","params":null})"
            "\n");
  EXPECT_EQ(zarvek_ext::request_line(2, "lint/files", zarvek_ext::lint_files_params({})),
            R"({"id":2,"jsonrpc":"2.0","method":"lint/files","params":{"files":[]}})"
            "\n");
  const std::vector<ExtensionFile> files{{"dir/a \"q\".py", "x = \"\\\"\n\ty\r\n\x01 caf\xC3\xA9\n"}, {"b.js", ""}};
  // The id is the largest unsigned 64-bit value, which a signed integer could not hold and a
  // double would round. The expected text leaves the raw literal for é because `\xC3\xA9` is only
  // an escape in an ordinary literal.
  EXPECT_EQ(zarvek_ext::request_line(18446744073709551615ULL, "lint/files", zarvek_ext::lint_files_params(files)),
            R"({"id":18446744073709551615,"jsonrpc":"2.0","method":"lint/files","params":{"files":[)"
            R"({"path":"dir/a \"q\".py","text":"x = \"\\\"\n\ty\r\n\u0001 caf)"
            "\xC3\xA9"
            R"(\n"},{"path":"b.js","text":""}]}})"
            "\n");
}

// The method is part of each case because the error texts quote it. The line is the bare reply,
// without a closing newline.
struct ReplyCase {
  std::string method;
  std::string line;
  std::string outcome;  // "ok:" and the compact result, or the error text
};

// An `error` key decides the outcome by being present, even when it is null or stands after a
// `result`. A reply without `error` needs a `result`, which may itself be null. Neither `id` nor
// `jsonrpc` is required at this step, and of two `result` keys the last one counts. Syntax errors
// give a column counted from 1: `{"result":` has ten characters, so its missing value is reported
// at column 11.
TEST(ExtensionReplies, AreJudgedIntoTheResultOrTheExchangeError) {
  const ReplyCase cases[] = {
      {"initialize", R"({"jsonrpc":"2.0","id":7,"result":{"rules":[]}})", R"(ok:{"rules":[]})"},
      {"shutdown", R"({"result":null})", "ok:null"},
      {"shutdown", R"({"result":1,"result":2})", "ok:2"},
      {"lint/files", R"({"error":{"message":"boom","code":-32000}})",
       R"(extension error on `lint/files`: {"code":-32000,"message":"boom"})"},
      // an error quoted as text: its "##[" is left to the line that shows it, not escaped as in a document
      {"lint/files", R"({"error":{"message":"x ##[error]y","data":["##\u005b"]}})",
       R"(extension error on `lint/files`: {"data":["##["],"message":"x ##[error]y"})"},
      {"lint/files", R"({"error":null,"result":{"diagnostics":[]}})", "extension error on `lint/files`: null"},
      {"lint/files", R"({"result":{"diagnostics":[]},"error":"late"})", "extension error on `lint/files`: \"late\""},
      {"lint/files", R"([])", "extension reply to `lint/files` has no result"},
      {"lint/files", R"("result")", "extension reply to `lint/files` has no result"},
      {"initialize", R"({})", "extension reply to `initialize` has no result"},
      {"shutdown", R"({"id":3})", "extension reply to `shutdown` has no result"},
      {"lint/files", "",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 1"},
      {"lint/files", R"({"result":)",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 11"},
      {"lint/files", R"({"result":1} {})",
       "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 14"},
  };
  for (const auto& c : cases) {
    // The reply line goes first and the method second, the reverse of their order in ReplyCase.
    auto judged = zarvek_ext::judge_reply(c.line, c.method);
    // Success and failure are folded into one string so that one table covers both; the `ok:`
    // prefix keeps a result from being mistaken for an error text.
    const std::string got = judged ? "ok:" + platform::json::write_json(*judged) : judged.error().display();
    EXPECT_EQ(got, c.outcome) << c.line;
  }
  // An ordinary literal is used so that `\t` is a real tab. Blanks after the value are accepted,
  // while the second value `{}` in the table above is a syntax error.
  EXPECT_TRUE(zarvek_ext::judge_reply("{\"result\":1}  \t", "shutdown").has_value());  // trailing whitespace
}

// The text here is the result value alone, without the reply object around it.
struct RecordCase {
  std::string result;
  std::string error;  // empty: reads
};

// Parses the text, hands the value to one of the two readers and returns the error text, or an
// empty string when it reads. Initialize errors are shown through `display()`, and their texts can
// start with a place such as `rules[0].id`; lint errors are compared by `message` alone.
std::string read_error_of(bool initialize, const std::string& text) {
  auto value = platform::json::parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  if (initialize) {
    auto read = zarvek_ext::read_initialize_result(*value);
    return read ? "" : read.error().display();
  }
  auto read = zarvek_ext::read_lint_result(*value);
  return read ? "" : read.error().message;
}

// A record reads either as an object or as an array in field order, so `[[]]` is a result with no
// rules and `["r",["python"]]` is a rule. Unknown keys are skipped, but a known key given twice is
// an error, unlike the doubled `result` of a reply. The reader sees only the parsed value, so
// parsing has to keep both entries.
TEST(ExtensionRecords, InitializeResults) {
  const RecordCase cases[] = {
      {R"({"rules":[]})", ""},
      {R"({"rules":[{"id":"r","languages":["python"],"own":{"x":[1]}}],"version":2})", ""},
      {R"({"rules":[["r",["python"]]]})", ""},
      {R"([[]])", ""},
      {R"({"rules":[{"id":"r"}]})", "rules[0]: missing field `languages`"},
      {R"({"rules":[{"id":"r","languages":[],"id":"s"}]})", "rules[0]: duplicate field `id`"},
      {R"({"rules":{}})", "rules: invalid type: map, expected a sequence"},
      {R"({"rules":[{"id":1,"languages":[]}]})", "rules[0].id: invalid type: integer `1`, expected a string"},
      {R"({"rules":[["r"]]})", "rules[0]: invalid length 1, expected struct RuleInfo with 2 elements"},
      {R"([])", "invalid length 0, expected struct InitializeResult with 1 element"},
      {R"([[],1])", "invalid length 2, expected fewer elements in array"},
      {R"(null)", "invalid type: unit value, expected struct InitializeResult"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error_of(true, c.result), c.error) << c.result;

  // Mixes the object and array forms in one list and checks that the order and an empty language
  // list survive.
  auto value = platform::json::parse_json(R"({"rules":[{"id":"r","languages":["python","js"]},["s",[]]]})");
  auto read = zarvek_ext::read_initialize_result(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rules, (std::vector<zarvek_ext::RuleInfo>{{"r", {"python", "js"}}, {"s", {}}}));
}

// Offsets cover the whole unsigned 64-bit range. A negative integer is an invalid value, while a
// number with a fraction or exponent is an invalid type: `1e2` is refused as `100.0` although it
// is whole. The array form runs path, rule, severity, start, end, message.
TEST(ExtensionRecords, LintResultsAndTheirOffsets) {
  // Holds the four fields that the offset cases share, without braces. Each row opens the object
  // and adds its own fields first, so a row with its own `rule` ends up with two.
  const std::string good = R"("path":"a.py","rule":"r","severity":"warning","message":"m")";
  const RecordCase cases[] = {
      {R"({"diagnostics":[{"start":0,"end":0,)" + good + "}]}", ""},
      {R"({"diagnostics":[{"start":18446744073709551615,"end":1,"extra":null,)" + good + "}]}", ""},
      {R"({"diagnostics":[["a.py","r","warning",1,2,"m"]]})", ""},
      {R"({"diagnostics":[{"start":-1,"end":0,)" + good + "}]}", "invalid value: integer `-1`, expected usize"},
      {R"({"diagnostics":[{"start":1.5,"end":0,)" + good + "}]}", "invalid type: floating point `1.5`, expected usize"},
      {R"({"diagnostics":[{"start":1e2,"end":0,)" + good + "}]}",
       "invalid type: floating point `100.0`, expected usize"},
      {R"({"diagnostics":[{"start":0,"end":0,"rule":"x",)" + good + "}]}", "duplicate field `rule`"},
      {R"({"diagnostics":[{"start":0,)" + good + "}]}", "missing field `end`"},
      {R"({"diagnostics":[["a.py","r","warning",1,2]]})",
       "invalid length 5, expected struct WireDiagnostic with 6 elements"},
      {R"({"diagnostics":[["a.py","r","warning",1,2,"m",0]]})", "invalid length 7, expected fewer elements in array"},
      {R"({"diagnostics":[1]})", "invalid type: integer `1`, expected struct WireDiagnostic"},
      {R"(null)", "invalid type: unit value, expected struct LintResult"},
      {R"({"diagnostics":[],"diagnostics":[]})", "duplicate field `diagnostics`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error_of(false, c.result), c.error) << c.result;

  // The keys stand in a different order from the record's fields, so this passes only if they are
  // matched by name.
  auto value = platform::json::parse_json(R"({"diagnostics":[{"end":9,"message":"m","path":"p","rule":"r",)"
                                          R"("severity":"nonsense","start":99}]})");
  auto read = zarvek_ext::read_lint_result(*value);
  ASSERT_TRUE(read.has_value());
  // contents pass unchecked: an end before the start, an unknown severity
  EXPECT_EQ(read->diagnostics, (std::vector<zarvek_ext::WireDiagnostic>{{"p", "r", "nonsense", 99, 9, "m"}}));
}

}  // namespace
