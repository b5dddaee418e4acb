// Building requests and judging replies of the extension protocol.
#include "zarvek-ext/protocol.hpp"

#include "platform/json/parse.hpp"
#include "platform/json/write.hpp"
#include "platform/json/writer.hpp"

namespace zarvek_ext {

using platform::json::JsonArray;
using platform::json::JsonMember;
using platform::json::JsonObject;
using platform::json::JsonValue;

std::string request_line(std::uint64_t id, std::string_view method, const JsonValue& params) {
  // The members in ascending key order, as every object the program writes; the params are
  // built in that order too.
  return platform::json::compact_json(
      [&](platform::json::JsonWriter& json) {
        json.begin_object();
        json.key("id");
        json.unsigned_integer(id);
        json.key("jsonrpc");
        json.string("2.0");
        json.key("method");
        json.string(method);
        json.key("params");
        json.value(params);
        json.end_object();
        (void)json.finish();  // the line feed; a string takes every write
      },
      128);
}

JsonValue initialize_params() {
  return JsonValue(JsonObject{{"client", JsonValue("zarvek")}, {"protocolVersion", JsonValue(std::uint64_t{1})}});
}

JsonValue lint_files_params(std::span<const ExtensionFile> files) {
  JsonArray list;
  list.reserve(files.size());
  for (const auto& file : files) {
    list.emplace_back(JsonObject{{"path", JsonValue(file.path)}, {"text", JsonValue(file.text)}});
  }
  return JsonValue(JsonObject{{"files", JsonValue(std::move(list))}});
}

std::expected<JsonValue, ExtensionError> judge_reply(std::string_view line, std::string_view method) {
  auto parsed = platform::json::parse_json(line);
  if (!parsed) return std::unexpected(ExtensionError::invalid_reply(parsed.error().display()));
  auto* object = parsed->get_if<JsonObject>();
  if (object == nullptr || object->empty()) return std::unexpected(ExtensionError::no_result(method));
  // "error" is looked at first: a reply with both members failed.
  if (const JsonValue* error = parsed->find("error")) {
    return std::unexpected(ExtensionError::error_reply(method, platform::json::json_text(*error)));
  }
  for (auto it = object->rbegin(); it != object->rend(); ++it) {
    if (it->key == "result") return std::move(it->value);
  }
  return std::unexpected(ExtensionError::no_result(method));
}

}  // namespace zarvek_ext
