// The compiled-in table of the built-in catalog against lint/rules on disk, and the build step
// that makes such tables against a small folder that exercises which files it takes and in
// which order.
#include "zarvek-catalog/builtin_files.hpp"

#include "platform/text/utf8.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

#include "kEmbedWalkFiles.inc"

namespace fs = std::filesystem;
using zarvek_catalog::EmbeddedFile;

const fs::path kBuiltinDir = fs::path(ZARVEK_SOURCE_DIR) / "lint" / "rules";
const fs::path kWalkDir = fs::path(ZARVEK_TEST_DATA) / "embed-walk";

// The 85 files of the built-in catalog, in the order in which a catalog folder is read.
const std::vector<std::string> kBuiltinPaths = {
    "history.toml",
    "architecture/family.toml",
    "architecture/arch-database-package/rule.toml",
    "architecture/arch-database-package/README.md",
    "architecture/arch-database-package/python.yml",
    "architecture/db-no-create-all/rule.toml",
    "architecture/db-no-create-all/README.md",
    "architecture/db-no-create-all/python.yml",
    "architecture/settings-base-class/rule.toml",
    "architecture/settings-base-class/README.md",
    "architecture/settings-base-class/python.yml",
    "architecture/settings-direct-instantiation/rule.toml",
    "architecture/settings-direct-instantiation/README.md",
    "architecture/settings-direct-instantiation/python.yml",
    "architecture/settings-module/rule.toml",
    "architecture/settings-module/README.md",
    "architecture/settings-module/python.yml",
    "asr/family.toml",
    "data-models/family.toml",
    "data-models/no-dict-alias/rule.toml",
    "data-models/no-dict-alias/README.md",
    "data-models/no-dict-alias/python.yml",
    "data-models/no-dict-call-return/rule.toml",
    "data-models/no-dict-call-return/README.md",
    "data-models/no-dict-call-return/python.yml",
    "data-models/no-dict-literal-return/rule.toml",
    "data-models/no-dict-literal-return/README.md",
    "data-models/no-dict-literal-return/python.yml",
    "data-models/no-dict-return-annotation/rule.toml",
    "data-models/no-dict-return-annotation/README.md",
    "data-models/no-dict-return-annotation/python.yml",
    "docker/family.toml",
    "edge/family.toml",
    "fastapi/family.toml",
    "fastapi/api-request-schema-name/rule.toml",
    "fastapi/api-request-schema-name/README.md",
    "fastapi/api-request-schema-name/python.yml",
    "fastapi/api-response-schema-name/rule.toml",
    "fastapi/api-response-schema-name/README.md",
    "fastapi/api-response-schema-name/python.yml",
    "fastapi/api-schema-in-route-module/rule.toml",
    "fastapi/api-schema-in-route-module/README.md",
    "fastapi/api-schema-in-route-module/python.yml",
    "fastapi/api-schemas-extra-forbid/rule.toml",
    "fastapi/api-schemas-extra-forbid/README.md",
    "fastapi/api-schemas-extra-forbid/python.yml",
    "kubernetes/family.toml",
    "llm/family.toml",
    "logging/family.toml",
    "logging/log-get-logger/rule.toml",
    "logging/log-get-logger/README.md",
    "logging/log-get-logger/python.yml",
    "logging/log-no-print/rule.toml",
    "logging/log-no-print/README.md",
    "logging/log-no-print/python.yml",
    "logging/log-no-print/typescript.yml",
    "nextjs/family.toml",
    "prefect/family.toml",
    "process/family.toml",
    "process/cli-typed-framework/rule.toml",
    "process/cli-typed-framework/README.md",
    "process/cli-typed-framework/python.yml",
    "structure/family.toml",
    "structure/cognitive-complexity/rule.toml",
    "structure/cognitive-complexity/README.md",
    "structure/cognitive-complexity/config/prek.toml",
    "structure/file-size-guard/rule.toml",
    "structure/file-size-guard/README.md",
    "structure/no-artifacts-in-package/rule.toml",
    "structure/no-artifacts-in-package/README.md",
    "structure/no-notebooks/rule.toml",
    "structure/no-notebooks/README.md",
    "structure/no-tests-in-package/rule.toml",
    "structure/no-tests-in-package/README.md",
    "structure/no-utils/rule.toml",
    "structure/no-utils/README.md",
    "testing/family.toml",
    "zarvek/external-config/rule.toml",
    "zarvek/external-config/README.md",
    "zarvek/invalid-suppression/rule.toml",
    "zarvek/invalid-suppression/README.md",
    "zarvek/io-error/rule.toml",
    "zarvek/io-error/README.md",
    "zarvek/unused-suppression/rule.toml",
    "zarvek/unused-suppression/README.md",
};

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> paths_of(std::span<const EmbeddedFile> table) {
  std::vector<std::string> paths;
  for (const EmbeddedFile& file : table) paths.emplace_back(file.path);
  return paths;
}

// The table holds exactly `expected` paths in that order, each with the bytes of its file.
void expect_table_is_folder(std::span<const EmbeddedFile> table, const fs::path& folder,
                            const std::vector<std::string>& expected) {
  EXPECT_THAT(paths_of(table), testing::ElementsAreArray(expected));
  for (const EmbeddedFile& file : table) {
    SCOPED_TRACE(std::string(file.path));
    const fs::path on_disk = folder / std::string(file.path);
    ASSERT_TRUE(fs::is_regular_file(on_disk));
    EXPECT_EQ(std::string(file.bytes), read_bytes(on_disk));
  }
}

TEST(BuiltinCatalogFiles, AreTheCatalogFilesInReadingOrder) {
  ASSERT_EQ(kBuiltinPaths.size(), 85u);
  expect_table_is_folder(zarvek_catalog::builtin_catalog_files(), kBuiltinDir, kBuiltinPaths);
}

TEST(BuiltinCatalogFiles, LeaveNoFileOfTheFolderOut) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(kBuiltinDir)) {
    if (entry.is_regular_file()) on_disk.insert(entry.path().lexically_relative(kBuiltinDir).generic_string());
  }
  const std::vector<std::string> embedded = paths_of(zarvek_catalog::builtin_catalog_files());
  EXPECT_EQ(on_disk, std::set<std::string>(embedded.begin(), embedded.end()));
}

TEST(BuiltinCatalogFiles, AreUtf8Text) {
  for (const EmbeddedFile& file : zarvek_catalog::builtin_catalog_files()) {
    EXPECT_TRUE(platform::is_valid_utf8(file.bytes)) << file.path;
  }
}

// The folder holds, besides these, files that a catalog walk does not read: a top-level
// README.md and catalog.toml, a family's README.md, a rule's notes.txt, x.YML and fixtures/,
// and config/.toml, config/tool.json and config/sub/x.toml. fam/slug/bytes.js holds a NUL, a
// byte that is not UTF-8, CR LF, a quote and a backslash; fam/a/empty.yml is empty.
TEST(EmbedCatalogFiles, TakeWhatACatalogWalkReadsInItsOrder) {
  const std::vector<std::string> expected = {
      "history.toml",       ".hidden/family.toml", "Zeta/family.toml",         "fam/family.toml",
      "fam/a/README.md",    "fam/a/empty.yml",     "fam/slug/rule.toml",       "fam/slug/README.md",
      "fam/slug/.yml",      "fam/slug/a.py",       "fam/slug/b.yml",           "fam/slug/bytes.js",
      "fam/slug/check.mjs", "fam/slug/z.js",       "fam/slug/config/a.b.toml", "fam/slug/config/tool.toml",
      "fam-x/family.toml",
  };
  expect_table_is_folder(kEmbedWalkFiles, kWalkDir, expected);
}

TEST(EmbedCatalogFiles, KeepEveryByte) {
  const auto find = [](std::string_view path) {
    for (const EmbeddedFile& file : kEmbedWalkFiles) {
      if (file.path == path) return file.bytes;
    }
    ADD_FAILURE() << "no " << path;
    return std::string_view();
  };
  EXPECT_EQ(find("fam/slug/bytes.js"), std::string_view("a\0b\xff\r\n\"\\\x1b?\?=", 12));
  EXPECT_EQ(find("fam/a/empty.yml"), std::string_view());
}

}  // namespace
