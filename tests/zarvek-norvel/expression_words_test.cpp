// The words after which the JavaScript-family scanner reads a "/" as the start of a regular
// expression are those the grammars let an expression follow: derived here again from the pinned
// grammar.json of JavaScript, TypeScript and TSX and compared with the scanner's reading of every
// keyword of the three grammars, so that a keyword a grammar adds or the scanner leaves out shows.
//
// The derivation: a grammar rule is a tree of SEQ, CHOICE, REPEAT... over tokens and symbols. For
// every rule the first and last tokens it may begin and end with, and whether it may be empty,
// are computed to a fixed point (the `regex` symbol taken as one token of its own, not looked
// into). A keyword (a word token) directly followed by an expression is one that a member of a
// SEQ may end with while a later member, past members that may be empty, may begin with a
// regular expression; or one that a repeated item ends with while the item may begin with one.
// A control header is a run of keywords (each perhaps optional) in a SEQ followed by a member that
// may begin with "(", a member that may end with ")" and then, past members that may be empty,
// one that may begin with a regular expression: `if`, `for`, `for await`, `while`, `with`.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/json/parse.hpp"
#include "zarvek-norvel/js_regions.hpp"

namespace {

using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;
using zarvek_norvel::JsDialect;

constexpr const char* kRegexToken = "<regex>";

// The string member `key` of a grammar node, empty when missing.
std::string text_of(const JsonValue& node, std::string_view key) {
  const JsonValue* value = node.find(key);
  const std::string* text = value ? value->get_if<std::string>() : nullptr;
  return text ? *text : std::string();
}

const JsonArray& members_of(const JsonValue& node) {
  static const JsonArray none;
  const JsonValue* members = node.find("members");
  const JsonArray* array = members ? members->get_if<JsonArray>() : nullptr;
  return array ? *array : none;
}

bool is_word(const std::string& token) {
  if (token.empty()) return false;
  for (const char c : token) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  }
  return !std::isdigit(static_cast<unsigned char>(token.front()));
}

// What a node of the grammar may be: empty, and the tokens it may begin and end with.
struct Ends {
  bool empty = false;
  std::set<std::string> first;
  std::set<std::string> last;
  bool operator==(const Ends&) const = default;
};

class Grammar {
 public:
  explicit Grammar(const JsonValue& grammar) {
    if (const JsonValue* rules = grammar.find("rules"); rules && rules->get_if<JsonObject>()) {
      for (const auto& member : *rules->get_if<JsonObject>()) rules_[member.key] = &member.value;
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [name, rule] : rules_) {
        Ends ends = ends_of(*rule);
        if (ends != ends_[name]) {
          ends_[name] = std::move(ends);
          changed = true;
        }
      }
    }
    for (const auto& [name, rule] : rules_) collect(*rule);
  }

  bool has_rules() const { return !rules_.empty(); }
  const std::set<std::string>& keywords() const { return keywords_; }
  const std::set<std::string>& expression_words() const { return expression_words_; }
  const std::set<std::string>& control_headers() const { return control_headers_; }

 private:
  // The node inside fields, precedences, aliases and reserved-word sets.
  static const JsonValue& unwrapped(const JsonValue& node) {
    const JsonValue* at = &node;
    for (;;) {
      const std::string type = text_of(*at, "type");
      if (type != "FIELD" && type != "ALIAS" && type != "RESERVED" && !type.starts_with("PREC")) return *at;
      at = at->find("content");
    }
  }

  // The texts a token node may be: its strings, or a pattern.
  void token_texts(const JsonValue& node, std::set<std::string>& out) {
    const JsonValue& inner = unwrapped(node);
    const std::string type = text_of(inner, "type");
    if (type == "STRING") {
      const std::string value = text_of(inner, "value");
      out.insert(value);
      if (is_word(value)) keywords_.insert(value);
    } else if (type == "TOKEN" || type == "IMMEDIATE_TOKEN") {
      token_texts(*inner.find("content"), out);
    } else if (type == "CHOICE") {
      for (const JsonValue& member : members_of(inner)) token_texts(member, out);
    } else if (type == "SEQ" && !members_of(inner).empty()) {
      token_texts(members_of(inner).front(), out);
    } else {
      out.insert("<pattern>");
    }
  }

  Ends ends_of(const JsonValue& node) {
    const JsonValue& inner = unwrapped(node);
    const std::string type = text_of(inner, "type");
    if (type == "BLANK") return Ends{true, {}, {}};
    if (type == "STRING" || type == "PATTERN" || type == "TOKEN" || type == "IMMEDIATE_TOKEN") {
      Ends ends;
      token_texts(inner, ends.first);
      ends.last = ends.first;
      return ends;
    }
    if (type == "SYMBOL") {
      const std::string name = text_of(inner, "name");
      if (name == "regex") return Ends{false, {kRegexToken}, {kRegexToken}};
      if (!rules_.contains(name)) return Ends{false, {"<" + name + ">"}, {"<" + name + ">"}};  // external
      return ends_[name];
    }
    if (type == "REPEAT" || type == "REPEAT1") {
      Ends ends = ends_of(*inner.find("content"));
      ends.empty = ends.empty || type == "REPEAT";
      return ends;
    }
    if (type == "CHOICE") {
      Ends ends;
      for (const JsonValue& member : members_of(inner)) {
        const Ends e = ends_of(member);
        ends.empty = ends.empty || e.empty;
        ends.first.insert(e.first.begin(), e.first.end());
        ends.last.insert(e.last.begin(), e.last.end());
      }
      return ends;
    }
    // SEQ
    std::vector<Ends> parts;
    for (const JsonValue& member : members_of(inner)) parts.push_back(ends_of(member));
    Ends ends{true, {}, {}};
    for (const Ends& part : parts) {
      ends.first.insert(part.first.begin(), part.first.end());
      if (!part.empty) {
        ends.empty = false;
        break;
      }
    }
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      ends.last.insert(part->last.begin(), part->last.end());
      if (!part->empty) break;
    }
    return ends;
  }

  void words_before_regex(const std::set<std::string>& last, const Ends& next) {
    if (!next.first.contains(kRegexToken)) return;
    for (const std::string& token : last) {
      if (is_word(token)) expression_words_.insert(token);
    }
  }

  // The keyword runs a SEQ member may be: one keyword, or (an optional keyword) none too.
  std::optional<std::vector<std::string>> keyword_choices(const JsonValue& member) {
    const JsonValue& inner = unwrapped(member);
    const std::string type = text_of(inner, "type");
    if (type == "STRING" && is_word(text_of(inner, "value"))) return std::vector{text_of(inner, "value")};
    if (type != "CHOICE") return std::nullopt;
    std::vector<std::string> choices;
    for (const JsonValue& alternative : members_of(inner)) {
      const JsonValue& option = unwrapped(alternative);
      const std::string option_type = text_of(option, "type");
      if (option_type == "BLANK") {
        choices.emplace_back();
      } else if (option_type == "STRING" && is_word(text_of(option, "value"))) {
        choices.push_back(text_of(option, "value"));
      } else {
        return std::nullopt;
      }
    }
    return choices;
  }

  void control_headers_in(const JsonArray& members, const std::vector<Ends>& parts) {
    for (std::size_t open = 0; open < members.size(); ++open) {
      if (!parts[open].first.contains("(")) continue;
      // the runs of keywords right before the "(" member
      std::vector<std::string> runs{""};
      for (std::size_t i = open; i > 0;) {
        const auto choices = keyword_choices(members[--i]);
        if (!choices) break;
        std::vector<std::string> longer;
        for (const std::string& choice : *choices) {
          for (const std::string& run : runs)
            longer.push_back(choice.empty() ? run : run.empty() ? choice : choice + " " + run);
        }
        runs = std::move(longer);
      }
      for (std::size_t close = open; close < members.size(); ++close) {
        if (!parts[close].last.contains(")")) continue;
        for (std::size_t next = close + 1; next < members.size(); ++next) {
          if (parts[next].first.contains(kRegexToken)) {
            for (const std::string& run : runs) {
              if (!run.empty()) control_headers_.insert(run);
            }
          }
          if (!parts[next].empty) break;
        }
      }
    }
  }

  void collect(const JsonValue& node) {
    const std::string type = text_of(node, "type");
    if (type == "SEQ") {
      const JsonArray& members = members_of(node);
      std::vector<Ends> parts;
      for (const JsonValue& member : members) parts.push_back(ends_of(member));
      for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
          words_before_regex(parts[i].last, parts[j]);
          if (!parts[j].empty) break;
        }
      }
      control_headers_in(members, parts);
    } else if (type == "REPEAT" || type == "REPEAT1") {
      const Ends item = ends_of(*node.find("content"));
      words_before_regex(item.last, item);
    }
    for (const JsonValue& member : members_of(node)) collect(member);
    if (const JsonValue* content = node.find("content"); content && content->get_if<JsonObject>()) collect(*content);
  }

  std::map<std::string, const JsonValue*> rules_;
  std::map<std::string, Ends> ends_;
  std::set<std::string> keywords_;
  std::set<std::string> expression_words_;
  std::set<std::string> control_headers_;
};

struct PinnedGrammar {
  const char* path;  // below the pinned third-party folder
  JsDialect dialect;
};

constexpr PinnedGrammar kGrammars[] = {{"javascript/src/grammar.json", JsDialect::JavaScript},
                                       {"typescript/typescript/src/grammar.json", JsDialect::TypeScript},
                                       {"typescript/tsx/src/grammar.json", JsDialect::Tsx}};

Grammar read_grammar(const char* relative) {
  const std::filesystem::path path = std::filesystem::path(ZARVEK_PINNED_DIR) / relative;
  EXPECT_TRUE(std::filesystem::exists(path)) << path << " is missing: run scripts/bootstrap";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto parsed = platform::json::parse_json(text, 4096);
  EXPECT_TRUE(parsed.has_value()) << path << ": " << (parsed ? "" : parsed.error().display());
  return Grammar(parsed ? *parsed : JsonValue());
}

enum class Reading { RegularExpression, Division, GivesUp };

// How the scanner reads the "/" after `lead`: as a regular expression, the quote in it opens no
// string, the ";" ends the statement and the next line starts one; as a division, the quote hides
// the rest of the line; where the text does not prove which, the scan gives up, since the
// regular expression would hide a quote that the division reading sees.
Reading reading_after(const std::string& lead, JsDialect dialect) {
  const std::string text = "x = " + lead + "/'/;\nlet b;\n";
  const auto scan = zarvek_norvel::js_regions(text, 0, text.size(), 0, false, dialect);
  if (scan.suspect) return Reading::GivesUp;
  return scan.regions.size() == 2 ? Reading::RegularExpression : Reading::Division;
}

// The keywords that are never names: after them the reading is proven.
constexpr const char* kReservedExpressionWords[] = {"do",     "in",     "new",    "case",    "else",    "throw",
                                                    "return", "typeof", "delete", "default", "extends", "instanceof"};

std::string listed(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

TEST(ExpressionWords, AreTheKeywordsThatTheGrammarsLetAnExpressionFollow) {
  std::vector<Grammar> grammars;
  std::set<std::string> keywords;
  for (const PinnedGrammar& pinned : kGrammars) {
    grammars.push_back(read_grammar(pinned.path));
    ASSERT_TRUE(grammars.back().has_rules()) << pinned.path;
    keywords.insert(grammars.back().keywords().begin(), grammars.back().keywords().end());
  }
  for (std::size_t g = 0; g < grammars.size(); ++g) {
    const Grammar& grammar = grammars[g];
    const JsDialect dialect = kGrammars[g].dialect;
    SCOPED_TRACE(kGrammars[g].path);
    // the derivation finds what any reader of the grammar would
    EXPECT_TRUE(grammar.expression_words().contains("typeof")) << listed(grammar.expression_words());
    EXPECT_TRUE(grammar.control_headers().contains("for await")) << listed(grammar.control_headers());
    // every keyword of the three grammars, before the "/" and before a parenthesis whose ")" the
    // "/" follows: never a division where this dialect's grammar allows a regular expression, never
    // a regular expression where it does not (a word that may be a name proves neither)
    for (const std::string& word : keywords) {
      const Reading after_word = reading_after(word + " ", dialect);
      const Reading after_header = reading_after(word + " (a) ", dialect);
      EXPECT_NE(after_word, grammar.expression_words().contains(word) ? Reading::Division : Reading::RegularExpression)
          << "`" << word << " /` in " << kGrammars[g].path << "; derived: " << listed(grammar.expression_words());
      EXPECT_NE(after_header, grammar.control_headers().contains(word) ? Reading::Division : Reading::RegularExpression)
          << "`" << word << " (a) /` in " << kGrammars[g].path << "; derived: " << listed(grammar.control_headers());
    }
    for (const std::string& header : grammar.control_headers()) {
      EXPECT_EQ(reading_after(header + " (a) ", dialect), Reading::RegularExpression) << header;
    }
    for (const std::string word : kReservedExpressionWords) {
      EXPECT_TRUE(grammar.expression_words().contains(word)) << word;
      EXPECT_EQ(reading_after(word + " ", dialect), Reading::RegularExpression) << word;
    }
  }
}

// The words of `for await` and its "(" may be apart: white space, a line break, comments.
TEST(ExpressionWords, ForAwaitHeaderWithAnythingBetweenItsWords) {
  for (const std::string lead : {"for await (a) ", "for await(a)", "for\tawait\t(a)\t", "for\nawait\n(a)\n",
                                 "for /* c */ await /* c */ (a) /* c */ ", "for // c\nawait // c\n(a) // c\n"}) {
    for (const JsDialect dialect : {JsDialect::JavaScript, JsDialect::TypeScript, JsDialect::Tsx}) {
      EXPECT_EQ(reading_after(lead, dialect), Reading::RegularExpression) << lead;
    }
  }
  // `await` alone, or after a property named `for`, heads no statement
  for (const std::string lead : {"await (a) ", "o.for await (a) ", "fork await (a) "}) {
    EXPECT_NE(reading_after(lead, JsDialect::JavaScript), Reading::RegularExpression) << lead;
  }
}

}  // namespace
