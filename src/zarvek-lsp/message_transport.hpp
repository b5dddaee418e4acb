// The framing of the language server protocol's base layer: the input reader thread, which
// cuts standard input into "Content-Length"-framed JSON messages, and `write_message`, through
// which every message of the server leaves.
// Input is bounded: a header line or a declared body longer than its cap is a read failure
// (nothing of the announced size is allocated first), and the JSON reader bounds nesting. A
// message whose body or value the system refuses the memory for is passed over, and the
// reading goes on with the next one.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/process/channel.hpp"
#include "platform/process/child_process.hpp"
#include "zarvek-lsp/server_event.hpp"

namespace zarvek_lsp {

inline constexpr std::size_t kMaxHeaderLine = std::size_t{64} << 10;
inline constexpr std::size_t kMaxMessageBody = std::size_t{64} << 20;

// A descriptor (standard input) behind an 8 KiB buffer; owned by the reader thread.
class BufferedInput {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  explicit BufferedInput(platform::FileDescriptor input) : input_(std::move(input)) {}

  // The bytes up to and including the next "\n", or up to the end of the input (empty at the
  // end). Fails with `std::errc::message_size` once the line holds more than `max` bytes.
  std::expected<std::string, std::error_code> read_line(std::size_t max);
  // Exactly `size` bytes; `std::errc::io_error` when the input ends first,
  // `std::errc::not_enough_memory` (nothing read) when the system refuses room for them.
  std::expected<std::string, std::error_code> read_exact(std::size_t size);
  // Reads `size` bytes and drops them, through the buffer; `std::errc::io_error` when the input
  // ends first.
  std::expected<void, std::error_code> skip(std::uint64_t size);

 private:
  // Refills an empty buffer; false at the end of the input.
  std::expected<bool, std::error_code> fill();

  platform::FileDescriptor input_;
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The value of a "Content-Length:" header after its name, or none when it is not one.
std::optional<std::uint64_t> content_length_value(std::string_view rest);

// The reader thread's body: one `FromClient` per message (the message, or its refusal for
// want of memory), then one for the end of input or a read failure. Ends early when the loop
// has gone.
void read_client_messages(BufferedInput reader, platform::Sender<ServerEvent> events);

// Where framed messages go: standard output under its lock for the server, a buffer in tests.
class MessageOutput {
 public:
  virtual ~MessageOutput() = default;
  // Writes the bytes and flushes them; the first error of the output.
  virtual std::expected<void, std::error_code> write_and_flush(std::string_view bytes) = 0;
};

// "Content-Length: {}\r\n\r\n{}" with the compact JSON text of `message`, written at once.
std::expected<void, std::error_code> write_message(MessageOutput& out, const platform::json::JsonValue& message);

}  // namespace zarvek_lsp
