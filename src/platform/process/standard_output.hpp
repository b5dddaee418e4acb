// Standard output and standard error, each behind its one process-wide lock. A `StdoutWriter` holds the lock of
// standard output for as long as it lives, so what one report writes is never interleaved with another's; it gathers
// bytes and writes them with write(2), repeating partial and interrupted writes, and keeps the first error (a closed
// pipe, say), after which it writes nothing more. Standard error is written with one call at a time.
//
// Both write bytes as they are given: documents of a machine format (JSON, SARIF, the language server's messages) go
// through `StdoutWriter` whole, and every line of text goes through the line writer above them
// (platform/io/output_lines.hpp), which alone keeps a line one line.
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/io/output_writer.hpp"

namespace platform {

class StdoutWriter final : public OutputWriter {
 public:
  StdoutWriter();
  StdoutWriter(const StdoutWriter&) = delete;
  StdoutWriter& operator=(const StdoutWriter&) = delete;
  // Writes what is still gathered; an error then is lost: call `finish` to learn of it.
  ~StdoutWriter() override;

  // Success, or the first error met so far (nothing is written after it).
  WriteResult write(std::string_view bytes) override;
  // Writes what is gathered; the first error met by this writer, if any.
  std::expected<void, std::error_code> finish();

 private:
  void flush();

  std::unique_lock<std::mutex> lock_;
  std::string buffer_;
  std::error_code error_;
};

// Writes `bytes` on standard error with one call, under the process-wide lock of standard error, so that a message of
// several lines reaches a reader whole and lines of different threads never mix. A failed write is lost: there is
// nowhere left to tell it.
void write_standard_error(std::string_view bytes);

}  // namespace platform
