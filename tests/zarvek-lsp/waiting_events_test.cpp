// The server loop's waiting queue: which messages count as a document's change, and which
// documents have one waiting as events come and go.
#include "zarvek-lsp/waiting_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/parse.hpp"

namespace {

using zarvek_lsp::FromClient;
using zarvek_lsp::ServerEvent;

// The parse result is dereferenced unchecked, so the argument must be well-formed JSON.
ServerEvent client_message(const std::string& json) { return FromClient{*platform::json::parse_json(json)}; }

// The second argument is raw JSON spliced between the array brackets: objects joined by commas, or
// an empty string for an empty array. The uri goes in unescaped, so it must not hold quotes or
// backslashes.
std::string change(const std::string& uri, const std::string& changes) {
  return R"({"method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri + R"("},"contentChanges":[)" +
         changes + "]}}";
}

TEST(WaitingEvents, WhichMessagesChangeADocument) {
  struct Case {
    std::string name;
    std::string message;
    // An empty string differs from none: a change that lacks a uri is still a change, reported
    // with uri "".
    std::optional<std::string> uri;  // none: not a change
    std::string text;                // the text of a change
  };
  // Only the last entry decides. Texts "a" then "b" give "b", while "a" followed by an entry with
  // just a range gives no change at all, with no falling back to "a".
  const Case cases[] = {
      {"one full text", change("u", R"({"text":"a"})"), "u", "a"},
      {"several: the last one counts", change("u", R"({"text":"a"},{"text":"b"})"), "u", "b"},
      {"no content change", change("u", ""), std::nullopt, ""},
      {"a last change without a text", change("u", R"({"text":"a"},{"range":1})"), std::nullopt, ""},
      {"a text that is not a string", change("u", R"({"text":1})"), std::nullopt, ""},
      {"no uri", R"({"method":"textDocument/didChange","params":{"contentChanges":[{"text":"a"}]}})", "", "a"},
      {"an open", R"({"method":"textDocument/didOpen","params":{"textDocument":{"uri":"u","text":"a"}}})", std::nullopt,
       ""},
      {"no method", R"({"params":{"textDocument":{"uri":"u"},"contentChanges":[{"text":"a"}]}})", std::nullopt, ""},
      {"not an object", "[1]", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = platform::json::parse_json(c.message);
    ASSERT_TRUE(message.has_value());
    const auto found = zarvek_lsp::document_change_of(*message);
    // Fatal on a mismatch, because the lines below dereference both optionals; past the next line
    // both are known to hold a value.
    ASSERT_EQ(found.has_value(), c.uri.has_value());
    if (!found) continue;
    EXPECT_EQ(found->uri, *c.uri);
    EXPECT_EQ(*found->text, c.text);
  }
}

// What a popped event is: "message", "results" or "end".
std::string kind_of(const ServerEvent& event) {
  // The variants are nested: the event is either results or a client wrapper, whose content is in
  // turn a JSON message or the end marker.
  if (std::holds_alternative<zarvek_lsp::ExtensionResults>(event)) return "results";
  if (const auto* from_client = std::get_if<FromClient>(&event)) {
    if (std::holds_alternative<platform::json::JsonValue>(from_client->content)) return "message";
    if (std::holds_alternative<zarvek_lsp::EndOfInput>(from_client->content)) return "end";
  }
  // No expected step uses this word, so an unforeseen kind fails the comparison.
  return "other";
}

TEST(WaitingEvents, ADocumentHasAChangeWaitingUntilItsLastChangeIsTaken) {
  zarvek_lsp::WaitingEvents waiting;
  EXPECT_TRUE(waiting.empty());
  waiting.push(client_message(change("a", R"({"text":"1"})")));
  waiting.push(client_message(R"({"method":"textDocument/didOpen","params":{"textDocument":{"uri":"b","text":""}}})"));
  waiting.push(zarvek_lsp::ExtensionResults{"ext", "a", {}, 1});
  // This second change keeps "a" waiting after the first pop has taken the earlier one.
  waiting.push(client_message(change("a", R"({"text":"2"})")));
  waiting.push(client_message(change("b", "")));  // no text: not a change
  waiting.push(FromClient{zarvek_lsp::EndOfInput{}});

  struct Step {
    std::string popped;
    bool a_waits = false;  // after the pop
    bool b_waits = false;
  };
  // One row per push, in push order. "a" stops waiting at the fourth pop, which takes its last
  // change; "b" never waits, since neither an open nor an empty change list counts.
  const Step steps[] = {
      {"message", true, false},  {"message", true, false},  {"results", true, false},
      {"message", false, false}, {"message", false, false}, {"end", false, false},
  };
  for (const Step& step : steps) {
    // Stops the test before it pops from an empty queue.
    ASSERT_FALSE(waiting.empty());
    // The pop must come first, as the flags describe the queue after it.
    EXPECT_EQ(kind_of(waiting.pop()), step.popped);
    EXPECT_EQ(waiting.has_change_of("a"), step.a_waits) << step.popped;
    EXPECT_EQ(waiting.has_change_of("b"), step.b_waits) << step.popped;
  }
  EXPECT_TRUE(waiting.empty());
}

}  // namespace
