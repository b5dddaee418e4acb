// Findings as protocol diagnostics, and document uris as paths.
#include "zarvek-lsp/published_diagnostics.hpp"

#include <algorithm>
#include <optional>

#include "platform/io/folder_identity.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_lsp {

using platform::json::JsonMember;
using platform::json::JsonObject;
using platform::json::JsonValue;

JsonValue lsp_position(std::uint64_t line, std::uint64_t column) {
  return JsonObject{{"line", line == 0 ? std::uint64_t{0} : line - 1},
                    {"character", column == 0 ? std::uint64_t{0} : column - 1}};
}

JsonValue lsp_diagnostic(const zarvek_core::Diagnostic& diagnostic) {
  const bool whole_file = diagnostic.file_level;
  JsonValue start = whole_file ? lsp_position(1, 1) : lsp_position(diagnostic.line, diagnostic.column);
  JsonValue end = whole_file ? lsp_position(1, 1) : lsp_position(diagnostic.end_line, diagnostic.end_column);
  // The enum counts the opposite way to the protocol: 3 becomes 1 (Error) and 0 becomes 4 (Hint).
  // Renumbering the enum would change what the client shows.
  const auto severity = static_cast<std::uint64_t>(4 - static_cast<int>(diagnostic.severity));
  return JsonObject{{"range", JsonObject{{"start", std::move(start)}, {"end", std::move(end)}}},
                    {"severity", severity},
                    {"code", diagnostic.rule},
                    {"source", "zarvek"},
                    {"message", diagnostic.message}};
}

std::expected<void, std::error_code> publish_diagnostics(MessageOutput& out, std::string_view uri,
                                                         const std::vector<zarvek_core::Diagnostic>& diagnostics) {
  // With no findings the empty array is still sent; the server loop clears a closed or refused
  // document's findings this way.
  platform::json::JsonArray list;
  list.reserve(diagnostics.size());
  for (const auto& diagnostic : diagnostics) list.push_back(lsp_diagnostic(diagnostic));
  const JsonValue notification =
      JsonObject{{"jsonrpc", "2.0"},
                 {"method", "textDocument/publishDiagnostics"},
                 {"params", JsonObject{{"uri", std::string(uri)}, {"diagnostics", std::move(list)}}}};
  return write_message(out, notification);
}

namespace {

// The components from `part` to `end` joined by "/", empty ones left out.
std::string joined_rest(std::filesystem::path::iterator part, std::filesystem::path::iterator end) {
  // A trailing "/" reads as an empty last component, and appending that would put the separator
  // back: "src/a/" gives "src/a".
  std::filesystem::path rest;
  for (; part != end; ++part) {
    if (!part->empty()) rest /= *part;
  }
  return rest.generic_string();
}

// The rest of `path` below `root` by their components; none when it does not lie there.
std::optional<std::string> rest_below(const std::filesystem::path& path, const std::filesystem::path& root) {
  // Whole components are compared, so with the root "/work/app" the path "/work/app/src/a.cpp"
  // gives "src/a.cpp", while "/work/apple/a.cpp" gives none. A path equal to the root gives an
  // empty string, which is not the same as none.
  auto in_path = path.begin();
  for (auto in_root = root.begin(); in_root != root.end(); ++in_root, ++in_path) {
    // a trailing separator of the root reads as an empty last component
    if (in_root->empty() && std::next(in_root) == root.end()) break;
    if (in_path == path.end() || *in_path != *in_root) return std::nullopt;
  }
  return joined_rest(in_path, path.end());
}

}  // namespace

std::string uri_to_path(std::string_view uri, const std::filesystem::path& root) {
  if (uri.starts_with("file://")) uri.remove_prefix(7);
  const std::filesystem::path path(platform::utf8_lossy(platform::percent_decode(uri)));
  if (auto rest = rest_below(path, root)) return std::move(*rest);
  // Folder identity is consulted only once the comparison by name has failed; without one for the
  // root, the path is kept whole.
  if (const auto root_folder = platform::folder_identity(root)) {
    const platform::FolderIdentity folders[] = {*root_folder};
    const std::string& text = path.native();
    // `leading->rest` is the offset in `text` just after the folder's part. If nothing but "/"
    // follows, the search returns `npos`, and the `min` turns that into an empty rest where
    // `substr` would throw.
    if (const auto leading = platform::leading_folder(text, folders)) {
      // a repeated "/" after the root's part makes no absolute path of the rest
      const std::filesystem::path rest(text.substr(std::min(text.find_first_not_of('/', leading->rest), text.size())));
      return joined_rest(rest.begin(), rest.end());
    }
  }
  // A document outside the root keeps its full decoded path.
  return path.generic_string();
}

}  // namespace zarvek_lsp
