// `zarvek rules new`: the argument checks, the target catalog, the family and its next code,
// the proof that the catalog loads with the new files, then the writing and the summary.
#include "zarvek-authoring/rules_new.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/reader/messages.hpp"
#include "platform/text/case.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/catalog_folder.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/new_rule_files.hpp"
#include "zarvek-authoring/rules_commands.hpp"
#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-catalog/catalog_loading.hpp"
#include "zarvek-catalog/project_catalogs.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;
using zarvek_catalog::Catalog;
using zarvek_catalog::CatalogFile;

// Turns the arguments of a new rule into files in a catalog folder, holding back every write until
// the whole result has been tried in memory. `run_rules_new` drives it: the arguments are checked
// first, then the loaded folder supplies the family and the codes in use, and the files built from
// them go through `prove_catalog_loads` before they are written. The refusal functions return a
// message, or nothing when the value is fine, and the caller turns that message into an error.
std::unexpected<ChainedError> fail(std::string message) { return std::unexpected(ChainedError(std::move(message))); }

// The cast matters where `char` is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
// there and count as control characters.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A name as the messages show it: escaped as the readers quote a text, so that no control
// character of it reaches the terminal.
std::string shown_name(std::string_view name) { return platform::reader::escaped(platform::utf8_lossy(name)); }

// Checks only what the arguments alone can tell, before the catalog is read. The missing runtime
// of an extension is left to `run_rules_new`, which first refuses an extension in the built-in
// catalog.
std::expected<void, ChainedError> check_arguments(const NewArgs& args) {
  if (args.kind == zarvek_project::NewRuleKind::Native) {
    return fail(
        "a native rule has its code in zarvek-core, which `rules new` does not write: add its folder by hand with that "
        "code");
  }
  if (args.kind != zarvek_project::NewRuleKind::External && (args.tool || args.docs || args.config)) {
    return fail("--tool, --docs and --config apply to an external rule only");
  }
  if (args.kind != zarvek_project::NewRuleKind::Extension && args.runtime)
    return fail("--runtime applies to an extension only");
  const std::size_t slash = args.rule.find('/');
  // Exactly one slash, not in front: `style/names` passes, while `names`, `/names` and `a/b/c` are
  // refused. `style/` gets through here and is caught below with a message of its own.
  if (slash == std::string::npos || slash == 0 || args.rule.find('/', slash + 1) != std::string::npos) {
    return fail(fmt::format("`{}` must be `<family>/<slug>`", shown_name(args.rule)));
  }
  if (std::any_of(args.rule.begin(), args.rule.end(), is_control)) {
    return fail(fmt::format("`{}` must be `<family>/<slug>`: it holds a control character", shown_name(args.rule)));
  }
  if (slash + 1 == args.rule.size()) {
    return fail(fmt::format("`{}` must be `<family>/<slug>`: its slug is empty", shown_name(args.rule)));
  }
  if (auto refusal = language_refusal(args.language)) return fail(std::move(*refusal));
  if (args.config) {
    if (auto refusal = config_path_refusal(*args.config)) return fail(std::move(*refusal));
  }
  return {};
}

// The returned pointer points into `target`, so it is valid only as long as that folder's family
// list is alive and unchanged. It is null when no family matches.
const zarvek_catalog::Family* find_family(const CatalogFolder& target, std::string_view name,
                                          std::vector<std::string>& names) {
  const zarvek_catalog::Family* found = nullptr;
  for (const auto& family : target.catalog.families) {
    // Families of other catalogs are left out of both the match and the list of names, so a rule
    // cannot be put in a family that its target catalog does not have.
    if (family.catalog != target.name) continue;
    names.push_back(family.name);
    // The first match wins, but the loop runs on so that `names` is complete for the error
    // message.
    if (!found && family.name == name) found = &family;
  }
  return found;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Loads the catalog again with the new files behind the old ones; the result is only a proof.
std::expected<void, ChainedError> prove_catalog_loads(const CatalogFolder& target,
                                                      const std::vector<CatalogFile>& new_files,
                                                      std::string_view rule_key) {
  std::vector<CatalogFile> files = target.files;
  for (CatalogFile file : new_rule_catalog_files(new_files)) {
    // Files of a named catalog are loaded with its name in front: in catalog `team`,
    // `style/names/README.md` becomes `team/style/names/README.md`. Only this copy changes; the
    // files written later keep their paths relative to the catalog folder.
    if (target.name) file.path = fmt::format("{}/{}", *target.name, file.path);
    files.push_back(std::move(file));
  }
  const auto would_not_load = [&](const zarvek_catalog::CatalogError& error) {
    return std::unexpected(platform::chain(error).wrap(fmt::format("the catalog would not load with `{}`", rule_key)));
  };
  if (!target.name) {
    if (auto loaded = zarvek_catalog::catalog_from_files(files); !loaded) return would_not_load(loaded.error());
    return {};
  }
  // A project catalog is tried on top of the built-in one, so the new files have to load together
  // with both.
  auto builtin = zarvek_catalog::builtin_catalog();
  if (!builtin) return would_not_load(builtin.error());
  if (auto loaded = zarvek_catalog::add_project_catalogs(*builtin, files); !loaded) {
    return would_not_load(loaded.error());
  }
  return {};
}

}  // namespace

std::string next_rule_code(const Catalog& catalog, std::string_view prefix) {
  std::uint64_t largest = 0;
  for (const auto& rule : catalog.rules) {
    if (!rule.code.starts_with(prefix)) continue;
    const std::string_view digits = std::string_view(rule.code).substr(prefix.size());
    // A longer prefix can begin with this one: for `AB`, the code `ABC004` leaves `C004`, which is
    // not a number and is passed over.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::uint64_t value = 0;
    // Digits too large for 64 bits make the conversion fail, and that code is left out of the
    // count.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc{}) continue;
    largest = std::max(largest, value);
  }
  // Gaps are not filled: `AB001` and `AB007` give `AB008`. Three digits are a minimum, so `AB999`
  // is followed by `AB1000`.
  return fmt::format("{}{:03}", prefix, largest + 1);
}

std::optional<std::string> language_refusal(std::string_view language) {
  // The name becomes part of file names, a bare YAML value and string literals of the scripts:
  // characters that mean something in any of them are kept out, and so is a length no file
  // system takes.
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '_' || c == '.' || c == '#';
  };
  const auto alphanumeric = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  // The test for an empty name must come first, since `front()` needs a character. `C++` and `c#`
  // pass; `.net` is refused for its first character.
  if (!language.empty() && language.size() <= kLongestLanguageName && alphanumeric(language.front()) &&
      std::all_of(language.begin(), language.end(), plain)) {
    return std::nullopt;
  }
  return fmt::format(
      "--language `{}` cannot name the rule's files: a language name is 1 to {} letters, digits and `+`, `-`, `_`, "
      "`.`, `#`, beginning with a letter or a digit",
      shown_name(language), kLongestLanguageName);
}

std::optional<std::string> config_path_refusal(std::string_view config) {
  bool bad = config.empty();
  // The bound is `<=` so that an empty part after a last slash is seen: in `a/` the second round
  // starts at 2, the size, and finds nothing. A leading slash gives an empty first part, which is
  // how absolute paths are refused.
  for (std::size_t start = 0; !bad && start <= config.size();) {
    const std::size_t end = std::min(config.find('/', start), config.size());
    const std::string_view part = config.substr(start, end - start);
    bad = part.empty() || part == "..";
    start = end + 1;
  }
  bad = bad || std::any_of(config.begin(), config.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\'; });
  if (!bad) return std::nullopt;
  return fmt::format("--config `{}` must be a relative path without `..`, the file of the project", shown_name(config));
}

std::expected<void, ChainedError> run_rules_new(const NewArgs& args) {
  if (auto checked = check_arguments(args); !checked) return checked;
  // `check_arguments` has made sure that there is one slash with text on both sides.
  const std::size_t slash = args.rule.find('/');
  const std::string family_part = args.rule.substr(0, slash);
  const std::string slug = args.rule.substr(slash + 1);

  auto target = load_catalog_folder(args.catalog);
  if (!target) return std::unexpected(target.error());

  if (args.kind == zarvek_project::NewRuleKind::Extension) {
    if (!target->name) {
      return fail(
          "an extension is a program of a project, which the built-in catalog does not take: write it in a catalog of "
          "the project with `--catalog .zarvek/rules/<name>`");
    }
    if (!args.runtime) return fail("an extension needs --runtime: python, node or command");
  }

  std::vector<std::string> family_names;
  const zarvek_catalog::Family* family = find_family(*target, family_part, family_names);
  if (!family) {
    return fail(fmt::format("`{}` is not a family of the catalog: {}", family_part, joined(family_names)));
  }
  std::error_code error;
  // Anything found under that name counts, a plain file as well as a folder.
  if (fs::status(args.catalog / family->name / slug, error).type() != fs::file_type::not_found && !error) {
    return fail(fmt::format("`{}/{}` exists in the catalog", family->name, slug));
  }

  NewRule rule;
  rule.kind = args.kind;
  rule.slug = slug;
  // The id carries the catalog but not the family, the key the family but not the catalog:
  // `style/names` in catalog `team` has the id `team/names` and the key `style/names`.
  rule.id = target->name ? fmt::format("{}/{}", *target->name, slug) : slug;
  // The prefix joins the catalog's code and the family's, so numbers are counted for each family:
  // with `T` and `S`, and `TS004` as the largest, the new rule is `TS005`.
  rule.code = next_rule_code(target->catalog, family->catalog_code + family->code);
  // Any case is taken, and written as the catalog matches a file's language: in small letters.
  rule.language = platform::to_lower(args.language);
  rule.rule_key = fmt::format("{}/{}", family->name, slug);
  rule.runtime = args.runtime;
  rule.standard = args.standard;
  rule.tool = args.tool;
  rule.docs = args.docs;
  rule.config = args.config;
  // Built from the catalog's name, not from the path given as `--catalog`, and left unset for the
  // built-in catalog.
  if (target->name) rule.command_folder = fmt::format(".zarvek/rules/{}/{}", *target->name, rule.rule_key);
  const std::vector<CatalogFile> files = new_rule_files(rule);

  // Must stay ahead of the writing: a rule that would break the catalog is refused here while its
  // files exist only in memory.
  if (auto proved = prove_catalog_loads(*target, files, rule.rule_key); !proved) return proved;

  std::vector<ExportFile> to_write;
  for (const CatalogFile& file : files) to_write.push_back(ExportFile{file.path, file.text});
  if (auto written = write_export_files(args.catalog, to_write); !written) return written;

  std::vector<std::string> summary{fmt::format("{} ({}):", rule.rule_key, rule.code)};
  for (const CatalogFile& file : files) summary.push_back(fmt::format("  {}", file.path));
  // The files are already written by now, so an error from printing does not mean that the rule is
  // missing.
  return zarvek_project::print_output_lines(summary);
}

}  // namespace zarvek_authoring
