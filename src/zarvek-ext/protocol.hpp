// The wire side of the extension protocol: request lines written as compact JSON with sorted
// keys, and reply lines judged into the "result" value or the exchange's error.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "zarvek-ext/extension_error.hpp"

namespace zarvek_ext {

inline constexpr std::string_view kInitialize = "initialize";
inline constexpr std::string_view kLintFiles = "lint/files";
inline constexpr std::string_view kShutdown = "shutdown";

// One file of a "lint/files" request: the path exactly as the caller gives it and the whole
// text of the file (UTF-8; bytes are sent as they are).
struct ExtensionFile {
  std::string path;
  std::string text;
};

// The request object of `method` with `id` and `params`, compact, followed by "\n".
std::string request_line(std::uint64_t id, std::string_view method, const platform::json::JsonValue& params);

// The params of the requests, their members in ascending key order (written as they are).
platform::json::JsonValue initialize_params();
platform::json::JsonValue lint_files_params(std::span<const ExtensionFile> files);

// The "result" value of a reply line to `method`, or why the exchange failed.
std::expected<platform::json::JsonValue, ExtensionError> judge_reply(std::string_view line, std::string_view method);

}  // namespace zarvek_ext
