// Lines of output with their controls and the marks of a runner's commands escaped.
#include "platform/io/output_lines.hpp"

#include "platform/process/standard_output.hpp"
#include "platform/reader/messages.hpp"

namespace platform {

namespace {

std::string written_line(std::string_view text, bool own_command) {
  // Escaping comes before the line feed is added; the other way round, the line's own ending would
  // be escaped too.
  std::string line = reader::output_line_text(text, own_command);
  line += '\n';
  return line;
}

}  // namespace

std::string output_line(std::string_view text) { return written_line(text, false); }

WriteResult LineWriter::line(std::string_view text) { return out_.write(written_line(text, false)); }

WriteResult LineWriter::own_command(std::string_view text) { return out_.write(written_line(text, true)); }

WriteResult LineWriter::lines(std::span<const std::string> texts) {
  for (const std::string& text : texts) {
    // Lines before the failing one have already gone to the writer and are not taken back.
    if (auto written = line(text); !written) return written;
  }
  return {};
}

void write_error_lines(std::span<const std::string> texts) {
  std::string written;
  // Escaping text by text keeps the line feeds between them real. An empty span still makes the
  // call below, with empty text.
  for (const std::string& text : texts) written += output_line(text);
  write_standard_error(written);
}

}  // namespace platform
