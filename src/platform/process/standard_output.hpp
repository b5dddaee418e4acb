// Standard output behind the one process-wide lock. A writer holds the lock for as long as it lives, so what one report
// writes is never interleaved with another's; it gathers bytes and writes them with write(2), repeating partial and
// interrupted writes, and keeps the first error (a closed pipe, say), after which it writes nothing more.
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

}  // namespace platform
