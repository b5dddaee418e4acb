// The writer and reader loops of an extension's pipes.
#include "zarvek-ext/pipe_threads.hpp"

#include "platform/text/utf8.hpp"

namespace zarvek_ext {

// Each loop owns its pipe end and its channel end, so returning from either gives up both, and the
// other side learns of it that way.
void write_extension_stdin(platform::FileDescriptor input, platform::Receiver<std::string> requests) {
  platform::block_sigpipe_in_this_thread();
  while (auto request = requests.receive()) {
    if (!platform::write_all(input, *request)) break;
  }
}

void read_extension_stdout(LineReader output, platform::Sender<ReplyLine> lines) {
  for (;;) {
    auto line = output.next_line();
    if (!line) {
      if (line.error() == std::errc::message_size) (void)lines.send(std::unexpected(ReplyTooLong{output.max_line()}));
      return;
    }
    // An empty line is not the end: it arrives as "\n" and is sent as an empty string.
    if (!*line) return;
    std::string& text = **line;
    if (!platform::is_valid_utf8(text)) return;
    if (text.ends_with('\n')) {
      text.pop_back();
      // "ab\r\r\n" becomes "ab\r".
      if (text.ends_with('\r')) text.pop_back();
    }
    if (!lines.send(std::move(text))) return;
  }
}

}  // namespace zarvek_ext
