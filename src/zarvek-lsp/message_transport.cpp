// Reading framed client messages and writing framed server messages.
#include "zarvek-lsp/message_transport.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "platform/json/parse.hpp"
#include "platform/json/write.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_lsp {

// Called only when the buffer is used up (`begin_ == end_`), since the read overwrites it from the
// start. At the end of the input both indexes become 0, so the buffer still counts as empty and a
// later call reads again.
std::expected<bool, std::error_code> BufferedInput::fill() {
  auto read = platform::read_some(input_, buffer_);
  if (!read) return std::unexpected(read.error());
  begin_ = 0;
  end_ = *read;
  return *read != 0;
}

std::expected<std::string, std::error_code> BufferedInput::read_line(std::size_t max) {
  std::string line;
  for (;;) {
    if (begin_ == end_) {
      auto filled = fill();
      if (!filled) return std::unexpected(filled.error());
      // A last line without "\n" is returned as it stands. An empty result can only mean the end
      // of the input, because a blank line still carries its "\n".
      if (!*filled) return line;
    }
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* newline = std::find(first, last, '\n');
    const char* stop = newline == last ? last : newline + 1;
    // Checked before the append, so `line` never grows past `max`; a line of exactly `max` bytes,
    // "\n" included, still passes.
    if (line.size() + static_cast<std::size_t>(stop - first) > max) {
      return std::unexpected(std::make_error_code(std::errc::message_size));
    }
    line.append(first, stop);
    begin_ += static_cast<std::size_t>(stop - first);
    if (newline != last) return line;
  }
}

std::expected<std::string, std::error_code> BufferedInput::read_exact(std::size_t size) {
  std::string bytes;
  // The room is taken before any byte is consumed, so after a refusal the whole body is still
  // unread and `next_message` can skip its full length.
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
  // The read that brought the headers may have brought some of the body too. With 3000 bytes
  // buffered of a 10000-byte body, 3000 are copied here and 7000 read below; if the buffer holds
  // more than `size`, the surplus stays for the next message.
  std::size_t have = std::min(size, end_ - begin_);
  std::memcpy(bytes.data(), buffer_.data() + begin_, have);
  begin_ += have;
  // the rest goes straight into the message: a big buffer's text comes in a few large reads,
  // not thousands of small ones through the line buffer
  while (have < size) {
    auto read = platform::read_some(input_, std::span<char>(bytes.data() + have, size - have));
    if (!read) return std::unexpected(read.error());
    if (*read == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    have += *read;
  }
  return bytes;
}

std::expected<void, std::error_code> BufferedInput::skip(std::uint64_t size) {
  while (size > 0) {
    if (begin_ == end_) {
      auto filled = fill();
      if (!filled) return std::unexpected(filled.error());
      if (!*filled) return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    // The minimum is taken in 64 bits and is at most what the buffer holds, so the narrowing loses
    // nothing.
    const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
    begin_ += dropped;
    size -= dropped;
  }
  return {};
}

// " 42" and "+42" both give 42; "", "-1" and "4 2" give none.
std::optional<std::uint64_t> content_length_value(std::string_view rest) {
  std::string_view digits = platform::trim_white_space(rest);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // `from_chars` alone would accept the leading digits of "12x".
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits alone can still overflow: 18446744073709551616 is one past the largest value and gives
  // none.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace {

constexpr std::string_view kContentLength = "Content-Length:";

// Reads one message; the event to send (a message, the end of input or a failure).
FromClient next_message(BufferedInput& reader) {
  std::optional<std::uint64_t> length;
  for (;;) {
    auto line = reader.read_line(kMaxHeaderLine);
    if (!line) {
      if (line.error() == std::errc::message_size) {
        return {ReadFailure{fmt::format("a header line longer than {} bytes", kMaxHeaderLine)}};
      }
      return {ReadFailure{line.error().message()}};
    }
    // Input that ends inside the headers also arrives here, one call after its partial line, and
    // so counts as a normal end and not as a failure.
    if (line->empty()) return {EndOfInput{}};
    if (!platform::is_valid_utf8(*line)) return {ReadFailure{"stream did not contain valid UTF-8"}};
    const std::string_view trimmed = platform::trim_white_space_end(*line);
    // The "\r\n" that closes the headers is empty once trimmed.
    if (trimmed.empty()) break;
    if (trimmed.size() >= kContentLength.size() && trimmed.starts_with(kContentLength)) {
      // The last such header decides: an unreadable value also clears a length read earlier. Other
      // headers are passed over.
      length = content_length_value(trimmed.substr(kContentLength.size()));
    }
  }
  if (!length) return {ReadFailure{"a message without Content-Length"}};
  // Tested before the narrowing to `size_t` and before `read_exact` allocates.
  if (*length > kMaxMessageBody) {
    return {ReadFailure{
        fmt::format("a message of {} bytes is longer than the limit of {} bytes", *length, kMaxMessageBody)}};
  }
  auto body = reader.read_exact(static_cast<std::size_t>(*length));
  // Skipping the refused body puts the reader at the next message's headers. If the skip itself
  // fails, its error replaces the refusal and is reported below like a failed body read.
  if (!body && body.error() == std::errc::not_enough_memory) {
    auto skipped = reader.skip(*length);
    if (skipped) return {RefusedMessage{*length}};
    body = std::unexpected(skipped.error());
  }
  if (!body) {
    if (body.error() == std::errc::io_error) return {ReadFailure{"failed to fill whole buffer"}};
    return {ReadFailure{body.error().message()}};
  }
  auto value = platform::json::parse_json(*body);
  if (!value) {
    // the body, already read past, is given back as this returns
    if (value.error().memory_refused) return {RefusedMessage{*length}};
    // Text that is not valid JSON ends the session, although the framing would allow reading on:
    // `read_client_messages` stops after a `ReadFailure`.
    return {ReadFailure{value.error().display()}};
  }
  return {std::move(*value)};
}

}  // namespace

void read_client_messages(BufferedInput reader, platform::Sender<ServerEvent> events) {
  for (;;) {
    FromClient event = next_message(reader);
    // Worked out before the send, which moves the event away.
    const bool last = std::holds_alternative<EndOfInput>(event.content) ||
                      std::holds_alternative<ReadFailure>(event.content);
    if (!events.send(std::move(event)) || last) return;
  }
}

std::expected<void, std::error_code> write_message(MessageOutput& out, const platform::json::JsonValue& message) {
  // The body is built first because its length goes ahead of it. The length counts bytes, not
  // characters: {"id":1} is sent after "Content-Length: 8".
  const std::string body = platform::json::write_json(message);
  return out.write_and_flush(fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body));
}

}  // namespace zarvek_lsp
