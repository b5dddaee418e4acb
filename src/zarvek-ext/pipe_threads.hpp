// The two threads of an extension process: one writes request lines to its standard input,
// the other reads reply lines from its standard output.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "platform/process/channel.hpp"
#include "platform/process/child_process.hpp"
#include "zarvek-ext/line_reader.hpp"

namespace zarvek_ext {

// Writes each queued request to `input` until the request channel closes or a write fails;
// then closes `input`, which the extension sees as the end of its input. SIGPIPE is blocked
// in this thread, so a write to an extension that closed its input is only a failed write.
void write_extension_stdin(platform::FileDescriptor input, platform::Receiver<std::string> requests);

// A reply line, or the news that the extension wrote a line longer than the reader's cap.
struct ReplyTooLong {
  std::size_t max_line;
};
using ReplyLine = std::expected<std::string, ReplyTooLong>;

// Sends each line of the output on `lines`, without its "\n" and then one "\r" before it,
// until the output ends, a read fails, a line is not valid UTF-8 (it is dropped), a line is
// too long (sent as `ReplyTooLong`), the reader is stopped or the receiving end is gone.
void read_extension_stdout(LineReader output, platform::Sender<ReplyLine> lines);

}  // namespace zarvek_ext
