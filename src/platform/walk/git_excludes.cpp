// Reading `core.excludesFile` from the user's git configuration files.
#include "platform/walk/git_excludes.hpp"

#include <cstdlib>

#include "platform/read_file.hpp"

namespace platform::walk {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so the result does not depend on the locale and the bytes of
    // UTF-8 text pass through as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is a view into `text`, so the caller's buffer must outlive it. Dropping a "\r" at the
// end lets lines split at "\n" come from files with "\r\n" endings.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A value as git writes it: comments after an unquoted "#" or ";" dropped, double quotes
// removed, and the escapes \" \\ \t \n resolved.
std::string config_value(std::string_view raw) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      // Taking the next character here keeps an escaped quote from toggling `quoted` and an
      // escaped "#" from starting a comment. Any character but "t" and "n" stands for itself; a
      // backslash that ends the value has nothing to escape and is kept.
      const char next = raw[++i];
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else if (!quoted && (c == '#' || c == ';')) {
      break;
    } else {
      out += c;
    }
  }
  return std::string(trimmed(out));
}

const char* environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so an empty XDG_CONFIG_HOME falls back to HOME
  // instead of giving the path "/git".
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<std::string> excludes_file_setting(std::string_view config_text) {
  std::optional<std::string> setting;
  bool in_core = false;
  while (!config_text.empty()) {
    const std::size_t end = config_text.find('\n');
    std::string_view line = trimmed(config_text.substr(0, end));
    config_text.remove_prefix(end == std::string_view::npos ? config_text.size() : end + 1);
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      // "[core]" only: a subsection ("[core \"x\"]") is another section
      in_core = close != std::string_view::npos && lowered(trimmed(line.substr(1, close - 1))) == "core";
      // What follows the bracket is read as a setting, so "[core] excludesFile = x" works on one
      // line. A header with no "]" leaves the line empty and ends the core section.
      line = trimmed(line.substr(close == std::string_view::npos ? line.size() : close + 1));
    }
    if (!in_core || line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The line is split at its first "=", so "excludesFile = a=b" gives "a=b". Each match
    // overwrites the one before, which makes the last one win.
    if (lowered(trimmed(line.substr(0, equals))) == "excludesfile") setting = config_value(line.substr(equals + 1));
  }
  return setting;
}

std::optional<std::string> global_excludes_path() {
  const char* home = environment("HOME");
  const char* xdg = environment("XDG_CONFIG_HOME");
  std::optional<std::string> git_folder;
  if (xdg != nullptr) {
    git_folder = std::string(xdg) + "/git";
  } else if (home != nullptr) {
    git_folder = std::string(home) + "/.config/git";
  }
  std::optional<std::string> setting;
  // A file that cannot be read, or that does not set the key, leaves the value of the earlier file
  // in place; the order of the two calls below therefore decides which file wins.
  const auto consider = [&](const std::string& path) {
    if (const auto text = read_named_file(path, kSettingsFileLimit)) {
      if (auto found = excludes_file_setting(*text)) setting = std::move(found);
    }
  };
  if (git_folder) consider(*git_folder + "/config");
  if (home != nullptr) consider(std::string(home) + "/.gitconfig");
  if (setting) {
    if (setting->starts_with("~/")) {
      if (home == nullptr) return std::nullopt;
      // Dropping only the "~" keeps the slash: with HOME "/home/u", "~/ig" becomes "/home/u/ig".
      return std::string(home) + setting->substr(1);
    }
    return setting;
  }
  if (git_folder) return *git_folder + "/ignore";
  return std::nullopt;
}

}  // namespace platform::walk
