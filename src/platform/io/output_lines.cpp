// Lines of output with their controls escaped.
#include "platform/io/output_lines.hpp"

#include "platform/process/standard_output.hpp"
#include "platform/reader/messages.hpp"

namespace platform {

std::string output_line(std::string_view text) {
  std::string line = reader::one_line(text);
  line += '\n';
  return line;
}

WriteResult LineWriter::line(std::string_view text) { return out_.write(output_line(text)); }

WriteResult LineWriter::lines(std::span<const std::string> texts) {
  for (const std::string& text : texts) {
    if (auto written = line(text); !written) return written;
  }
  return {};
}

void write_error_lines(std::span<const std::string> texts) {
  std::string written;
  for (const std::string& text : texts) written += output_line(text);
  write_standard_error(written);
}

}  // namespace platform
