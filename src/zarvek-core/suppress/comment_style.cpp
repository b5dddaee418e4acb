// The table from file names to comment styles.
#include "zarvek-core/suppress/comment_style.hpp"

#include <array>
#include <utility>

namespace zarvek_core {

namespace {

// The keys carry no dot. The size must equal the number of rows: a larger one would leave entries
// with an empty key and the style Hash, which a name ending in a dot would match.
constexpr std::array<std::pair<std::string_view, CommentStyle>, 22> kByExtension{{
    {"py", CommentStyle::Hash},
    {"pyi", CommentStyle::Hash},
    {"toml", CommentStyle::Hash},
    {"sh", CommentStyle::HashAfterSpace},
    {"bash", CommentStyle::HashAfterSpace},
    {"zsh", CommentStyle::HashAfterSpace},
    {"mk", CommentStyle::HashAfterSpace},
    {"yml", CommentStyle::HashAfterSpace},
    {"yaml", CommentStyle::HashAfterSpace},
    {"dockerfile", CommentStyle::HashAfterSpace},
    {"js", CommentStyle::Slash},
    {"jsx", CommentStyle::Slash},
    {"mjs", CommentStyle::Slash},
    {"cjs", CommentStyle::Slash},
    {"ts", CommentStyle::Slash},
    {"tsx", CommentStyle::Slash},
    {"mts", CommentStyle::Slash},
    {"cts", CommentStyle::Slash},
    {"md", CommentStyle::Markup},
    {"markdown", CommentStyle::Markup},
    {"htm", CommentStyle::Markup},
    {"html", CommentStyle::Markup},
}};

}  // namespace

std::optional<CommentStyle> comment_style_of_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the name is searched, so the dot in "a.d/run" gives no extension; "x.test.ts" gives "ts",
  // and ".py" gives "py".
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    for (const auto& [known, style] : kByExtension) {
      if (known == extension) return style;
    }
  }
  // An unknown extension also comes here: "Dockerfile.dev" finds no row for "dev" and matches by
  // its prefix, while "Dockerfile.py" has already returned Hash from the table.
  if (name == "Dockerfile" || name.starts_with("Dockerfile.") || name == "Makefile") {
    return CommentStyle::HashAfterSpace;
  }
  return std::nullopt;
}

}  // namespace zarvek_core
