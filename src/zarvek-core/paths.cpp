// Display paths by components, and the extension-rule language of a path.
#include "zarvek-core/paths.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/text/utf8.hpp"

namespace zarvek_core {

namespace {

// A path's components: "/" for a root, then the pieces between separators without empty
// pieces; a "." is kept only as the first component of a relative path (as in "./src"), so
// that "./a" lies under the base "." while "a/./b" equals "a/b".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  // The root goes in as its own component: the split below yields only an empty piece before a
  // leading "/", and without this "/a" and "a" would compare equal.
  if (!path.empty() && path.front() == '/') out.push_back("/");
  std::size_t at = 0;
  // `at` may equal the size, after a trailing "/" or for an empty path; that round finds one empty
  // piece, which is dropped, and the next `at` lies past the end.
  while (at <= path.size()) {
    std::size_t next = path.find('/', at);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view piece = path.substr(at, next - at);
    if (!piece.empty() && (piece != "." || (out.empty() && at == 0))) out.push_back(piece);
    at = next + 1;
  }
  return out;
}

}  // namespace

std::string display_path(std::string_view base, std::string_view path) {
  const auto base_parts = components(base);
  auto parts = components(path);
  // The size test must come first, since `std::equal` reads as many parts of the path as the base
  // has. Whole components are compared, so the base "src" is no prefix of "src2/a", while "./src"
  // turns "./src/a.py" into "a.py".
  if (base_parts.size() <= parts.size() && std::equal(base_parts.begin(), base_parts.end(), parts.begin())) {
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(base_parts.size()));
  }
  std::string out;
  for (const std::string_view part : parts) {
    if (part == ".") continue;
    // only a root ends in "/": names never hold one
    if (part != "/" && !out.empty() && out.back() != '/') out.push_back('/');
    out.append(part);
  }
  // Replacing bad bytes comes last, so the comparison with the base works on the raw bytes.
  return platform::utf8_lossy(out);
}

bool is_lexically_normal_path(std::string_view path) {
  if (path.empty() || path == "/") return true;
  // Starts behind the root's "/", whose empty first piece would otherwise make every absolute path
  // fail the test below.
  std::size_t at = path.front() == '/' ? 1 : 0;
  while (true) {
    const std::size_t next = path.find('/', at);
    const std::string_view piece = path.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
    // An empty piece stands for a doubled or a trailing "/": in "a/" the last piece starts at the
    // end of the path.
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (next == std::string_view::npos) return true;
    at = next + 1;
  }
}

std::string lexically_normal_path(std::string_view path) {
  if (is_lexically_normal_path(path)) return std::string(path);
  std::vector<std::string_view> kept;
  bool absolute = false;
  for (const std::string_view part : components(path)) {
    if (part == "/") {
      absolute = true;
    } else if (part == "..") {
      // Only a name can be cancelled, never an earlier "..": "a/../../b" empties `kept`, then
      // keeps the second ".." and gives "../b", while "/../a" gives "/a".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
    } else if (part != ".") {
      kept.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (const std::string_view part : kept) {
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(part);
  }
  return out;
}

// The arrays are static because the rows and the returned span only point into them.
std::span<const LanguageExtensions> language_table() {
  static constexpr std::array<std::string_view, 2> python{"py", "pyi"};
  static constexpr std::array<std::string_view, 4> typescript{"ts", "tsx", "mts", "cts"};
  static constexpr std::array<std::string_view, 4> javascript{"js", "jsx", "mjs", "cjs"};
  static constexpr std::array<LanguageExtensions, 3> table{{
      {"python", python},
      {"typescript", typescript},
      {"javascript", javascript},
  }};
  return table;
}

std::optional<std::string_view> language_of_path(std::string_view path) {
  // The last "." of the whole path counts, not of the file name: "x.d.ts" gives "ts", while
  // "a.py/b" gives "py/b", which matches no row.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = path.substr(dot + 1);
  for (const LanguageExtensions& row : language_table()) {
    if (std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end()) {
      return row.language;
    }
  }
  return std::nullopt;
}

}  // namespace zarvek_core
