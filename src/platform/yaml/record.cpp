// The YAML scalar readers of records.
#include "platform/yaml/record.hpp"

#include "platform/reader/messages.hpp"

namespace platform::yaml {

namespace {
// Builds the failed result for both refusals of `read_yaml_usize`, which differ only in their
// message.
YamlRead<std::size_t> refuse(std::string message) {
  return std::unexpected(ReadError{std::move(message), "", std::nullopt});
}
}  // namespace

YamlRead<std::string> read_yaml_string(const YamlValue& value) {
  if (const std::string* s = value.string()) return *s;
  return std::unexpected(ReadError{reader::invalid_type(describe(value), "a string"), "", std::nullopt});
}

YamlRead<bool> read_yaml_bool(const YamlValue& value) {
  if (const bool* flag = value.boolean()) return *flag;
  return std::unexpected(ReadError{reader::invalid_type(describe(value), "a boolean"), "", std::nullopt});
}

YamlRead<std::size_t> read_yaml_usize(const YamlValue& value) {
  if (const std::uint64_t* u = value.unsigned_integer()) return static_cast<std::size_t>(*u);
  // Zero and positive integers are held as unsigned, so a signed value here is negative: -3 is an
  // invalid value. The float 3.0 and the quoted text "3" are not integers at all and fall through
  // to the invalid type below.
  if (value.signed_integer() != nullptr) return refuse(reader::invalid_value(describe(value), "usize"));
  return refuse(reader::invalid_type(describe(value), "usize"));
}

}  // namespace platform::yaml
