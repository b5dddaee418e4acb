// JsonStream: compact JSON written token by token into an `OutputWriter`, without building a
// tree of values: no whitespace, members in the order the caller writes them, the standard
// string escapes of `append_json_string`, integers in decimal. Separators are placed by the
// stream. After the first failed write nothing more is written and `status` holds the error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/output_writer.hpp"

namespace platform {

class JsonStream {
 public:
  explicit JsonStream(OutputWriter& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of the open object; its value is written next.
  void key(std::string_view name);

  void string(std::string_view text);
  void u64(std::uint64_t value);
  void boolean(bool value);
  void null();

  // The first write error, or success.
  WriteResult status() const;
  // Writes bytes outside the JSON value (a final line break).
  void raw(std::string_view bytes);

 private:
  void before_value();
  void emit(std::string_view bytes);

  OutputWriter& out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool after_key_ = false;
  std::string scratch_;
  std::error_code error_;
};

}  // namespace platform
