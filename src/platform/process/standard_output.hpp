// Standard output and standard error, each behind its one process-wide lock. A writer holds the lock of its stream for
// as long as it lives, so what one writer writes is never interleaved with another's; it gathers bytes and writes them
// with write(2), repeating partial and interrupted writes, and keeps the first error (a closed pipe, say), after which
// it writes nothing more.
//
// They write bytes as they are given: documents of a machine format (JSON, SARIF, the language server's messages) go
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

// Standard error: everything a writer is given is written when it ends, with one call, so a message of several lines
// reaches a reader whole. A failed write is lost: there is nowhere left to tell it.
class StderrWriter final : public OutputWriter {
 public:
  StderrWriter();
  StderrWriter(const StderrWriter&) = delete;
  StderrWriter& operator=(const StderrWriter&) = delete;
  ~StderrWriter() override;

  // Gathers the bytes; never fails.
  WriteResult write(std::string_view bytes) override;

 private:
  std::unique_lock<std::mutex> lock_;
  std::string buffer_;
};

}  // namespace platform
