// OutputWriter: where a report or a serialised file is written: memory (`StringWriter`) or the
// locked standard output (`StdoutWriter`). A writer keeps its first failed write and returns
// it from every later write, so a report stops at its first error and the caller sees it.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

using WriteResult = std::expected<void, std::error_code>;

class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  virtual WriteResult write(std::string_view bytes) = 0;
};

// Appends to a string it does not own; never fails.
class StringWriter final : public OutputWriter {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  WriteResult write(std::string_view bytes) override {
    out_.append(bytes);
    return {};
  }

 private:
  std::string& out_;
};

}  // namespace platform
