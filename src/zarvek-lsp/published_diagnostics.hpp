// Both ends of the server's mapping to the protocol: a document's uri becomes the path under
// which the rules see the buffer, and a list of findings becomes a
// "textDocument/publishDiagnostics" notification.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/json/value.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-lsp/message_transport.hpp"

namespace zarvek_lsp {

// 0-based "line" and "character" from a 1-based line and column (0 stays 0). Columns count
// characters, as the findings do.
platform::json::JsonValue lsp_position(std::uint64_t line, std::uint64_t column);

// The protocol's diagnostic of a finding: range, severity (Error 1 … Hint 4), code (the rule
// id), source "zarvek" and message. A file-level finding gets the empty range at the start.
platform::json::JsonValue lsp_diagnostic(const zarvek_core::Diagnostic& diagnostic);

// The notification that replaces the client's findings of `uri` with `diagnostics`.
std::expected<void, std::error_code> publish_diagnostics(MessageOutput& out, std::string_view uri,
                                                         const std::vector<zarvek_core::Diagnostic>& diagnostics);

// The path of a document: "file://" dropped, percent escapes decoded over the bytes,
// ill-formed UTF-8 replaced, then made relative to `root` when it lies under it: compared
// component by component, or, when that fails, with its leading part being the root folder
// through a link (an editor names files through the folder it opened, which may be a link to
// the root). Never fails; the result uses "/" between components.
std::string uri_to_path(std::string_view uri, const std::filesystem::path& root);

}  // namespace zarvek_lsp
