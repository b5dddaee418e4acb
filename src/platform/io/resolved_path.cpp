// Resolving links and comparing resolved paths.
#include "platform/io/resolved_path.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int max_links_replaced = 40;

// The parts of a path between its "/"s, in order, empty ones included.
std::vector<std::string> parts_of(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = path.find('/', at);
    parts.emplace_back(path.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

bool has_dot_dot(std::string_view path) {
  for (std::size_t at = path.find(".."); at != std::string_view::npos; at = path.find("..", at + 1)) {
    const bool starts = at == 0 || path[at - 1] == '/';
    const bool ends = at + 2 == path.size() || path[at + 2] == '/';
    if (starts && ends) return true;
  }
  return false;
}

std::string joined(bool absolute, const std::vector<std::string>& kept) {
  std::string out = absolute ? "/" : "";
  for (const auto& part : kept) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

// The target of the symbolic link at `path`; none when it is no link or cannot be read.
std::optional<std::string> link_target(const std::string& path) {
  std::string target(256, '\0');
  while (true) {
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
    if (size <= 0) return std::nullopt;
    if (static_cast<std::size_t>(size) < target.size()) {
      target.resize(static_cast<std::size_t>(size));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

std::string climbed_as_read(std::string_view path) {
  if (path.find('\0') != std::string_view::npos || !has_dot_dot(path)) return std::string(path);
  bool absolute = path.starts_with('/');
  std::vector<std::string> kept;     // names, after the ".." a relative path begins with
  std::vector<std::string> pending;  // the parts still to take, the next one last
  const auto take_before = [&pending](std::string_view text) {
    auto parts = parts_of(text);
    pending.insert(pending.end(), std::make_move_iterator(parts.rbegin()), std::make_move_iterator(parts.rend()));
  };
  take_before(path);
  int replaced = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      kept.push_back(std::move(part));
      continue;
    }
    if (kept.empty() || kept.back() == "..") {
      if (!absolute) kept.emplace_back("..");  // "/.." is "/"
      continue;
    }
    const auto target = replaced < max_links_replaced ? link_target(joined(absolute, kept)) : std::nullopt;
    kept.pop_back();
    if (!target) continue;
    ++replaced;
    if (target->starts_with('/')) {
      absolute = true;
      kept.clear();
    }
    pending.emplace_back("..");
    take_before(*target);
  }
  return joined(absolute, kept);
}

}  // namespace platform
