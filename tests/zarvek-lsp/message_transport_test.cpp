// The framing of client messages: what the reader thread hands on for each input, and the
// framing of what the server writes.
#include "zarvek-lsp/message_transport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lsp_harness.hpp"
#include "platform/json/write.hpp"

namespace {

using zarvek_lsp::EndOfInput;
using zarvek_lsp::FromClient;
using zarvek_lsp::ReadFailure;
using zarvek_lsp::RefusedMessage;

// The events the reader sends for `input`, one text each: the compact JSON of a message,
// "<end>", "<failure: …>" or "<refused: N bytes>".
std::vector<std::string> events_for(const std::string& input) {
  auto pipe = platform::make_pipe();
  // The input is written from a second thread because a pipe holds only a limited amount, and the
  // bodies of 100000 bytes and more could block a writer while nobody reads. The thread owns the
  // write end, so the pipe closes when it is done and the reader meets the end of input. Without
  // the blocked SIGPIPE, a write after the reader has stopped would end the whole test program.
  std::thread writer([&input, out = std::move(pipe->write)]() mutable {
    platform::block_sigpipe_in_this_thread();  // the reader may stop before the end
    (void)platform::write_all(out, input);
  });
  auto [sender, receiver] = platform::make_channel<zarvek_lsp::ServerEvent>();
  // Runs on this thread until the reader stops, while the events wait in the channel. The sender
  // is moved in, so the receive loop below can come to its end.
  zarvek_lsp::read_client_messages(zarvek_lsp::BufferedInput(std::move(pipe->read)), std::move(sender));
  // The read end went with the call above, so a writer still stuck on a full pipe has its write
  // fail instead of blocking this join.
  writer.join();
  std::vector<std::string> seen;
  while (auto event = receiver.receive()) {
    const auto& content = std::get<FromClient>(*event).content;
    if (const auto* message = std::get_if<platform::json::JsonValue>(&content)) {
      seen.push_back(platform::json::write_json(*message));
    } else if (std::holds_alternative<EndOfInput>(content)) {
      seen.emplace_back("<end>");
    } else if (const auto* refused = std::get_if<RefusedMessage>(&content)) {
      seen.push_back("<refused: " + std::to_string(refused->size) + " bytes>");
    } else {
      // The last kind left; std::get throws if the content is ever a kind that these branches do
      // not know.
      seen.push_back("<failure: " + std::get<ReadFailure>(content).text + ">");
    }
  }
  return seen;
}

// The events are the whole of what the reader sends: a list that ends in a failure, with no
// "<end>" after it, says that reading stops there.
struct FramingCase {
  std::string name;
  std::string input;
  std::vector<std::string> events;
};

TEST(MessageTransport, FramingOfClientMessages) {
  const std::string body7 = R"({"a":1})";
  // 100002 bytes with its quotes, so the case that announces 200000 runs out about halfway.
  const std::string long_body = "\"" + std::string(100000, 'x') + "\"";
  // A length that cannot be read counts as none: "x" and 18446744073709551616, which is 2 to the
  // 64th and one more than 64 bits hold, end in the same failure. The length past the cap is one
  // byte over 64 times 1024 times 1024. Of the 100000 opening brackets the 129th is the first
  // refused. Input that stops within a header block is a plain end, but within a body a failure.
  const FramingCase cases[] = {
      {"two messages then the end", lsp_test::framed(body7) + lsp_test::framed("[]"), {body7, "[]", "<end>"}},
      {"the last length of the block wins", "Content-Length: 5\r\nContent-Length: 7\r\n\r\n" + body7, {body7, "<end>"}},
      {"an unreadable last length leaves none",
       "Content-Length: 7\r\nContent-Length: x\r\n\r\n" + body7,
       {"<failure: a message without Content-Length>"}},
      {"other headers are skipped", "Content-Type: x\r\nContent-Length: 7\r\n\r\n" + body7, {body7, "<end>"}},
      {"lower-case name is not the header",
       "content-length: 7\r\n\r\n" + body7,
       {"<failure: a message without Content-Length>"}},
      {"a space before the name",
       " Content-Length: 7\r\n\r\n" + body7,
       {"<failure: a message without Content-Length>"}},
      {"plus sign and spaces around the value", "Content-Length:  +7 \r\n\r\n" + body7, {body7, "<end>"}},
      {"bare line feeds", "Content-Length: 7\n\n" + body7, {body7, "<end>"}},
      {"an empty line where a message begins", "\r\n", {"<failure: a message without Content-Length>"}},
      {"length 0 is no JSON value",
       "Content-Length: 0\r\n\r\n",
       {"<failure: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at "
        "line 1 column 1>"}},
      {"white space after the value counts", "Content-Length: 4\r\n\r\n{}\r\n", {"{}", "<end>"}},
      {"a letter after the value",
       "Content-Length: 4\r\n\r\n{} x",
       {"<failure: syntax error while parsing value - invalid literal; last read: '{} x'; expected end of input at "
        "line 1 column 4>"}},
      {"input ends inside a body", "Content-Length: 9\r\n\r\n{}", {"<failure: failed to fill whole buffer>"}},
      {"a body far longer than the line buffer, then another message",
       lsp_test::framed(long_body) + lsp_test::framed("[]"),
       {long_body, "[]", "<end>"}},
      {"input ends inside a long body",
       "Content-Length: 200000\r\n\r\n" + long_body,
       {"<failure: failed to fill whole buffer>"}},
      {"input ends inside a header block", "Content-Length: 9\r\n", {"<end>"}},
      {"no input", "", {"<end>"}},
      {"a header line that is not UTF-8", "Content-\xFF: 1\r\n\r\n", {"<failure: stream did not contain valid UTF-8>"}},
      {"a length past the cap is refused before anything is read",
       "Content-Length: 67108865\r\n\r\n{}",
       {"<failure: a message of 67108865 bytes is longer than the limit of 67108864 bytes>"}},
      {"a length past 64 bits",
       "Content-Length: 18446744073709551616\r\n\r\n{}",
       {"<failure: a message without Content-Length>"}},
      {"a header line past the cap",
       std::string(70000, 'X') + "\r\n\r\n{}",
       {"<failure: a header line longer than 65536 bytes>"}},
      {"nesting past the JSON reader's bound",
       lsp_test::framed(std::string(100000, '[')),
       {"<failure: recursion limit exceeded at line 1 column 129>"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(events_for(c.input), c.events) << c.name;
  }
}

struct StringOutput final : zarvek_lsp::MessageOutput {
  std::string bytes;
  std::expected<void, std::error_code> write_and_flush(std::string_view written) override {
    bytes.append(written);
    return {};
  }
};

TEST(MessageTransport, OutgoingMessagesAnnounceTheirLengthInBytes) {
  StringOutput out;
  ASSERT_TRUE(zarvek_lsp::write_message(out, platform::json::JsonObject{{"b", "é"}, {"a", 1.5}}).has_value());
  // The keys come out sorted, not in the order given. The é takes two bytes in UTF-8, which makes
  // 18 bytes of 17 characters; a length counted in characters would cut off the closing brace.
  EXPECT_EQ(out.bytes, "Content-Length: 18\r\n\r\n{\"a\":1.5,\"b\":\"é\"}");
}

}  // namespace
