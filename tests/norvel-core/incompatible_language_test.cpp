// A grammar with an unsupported ABI is refused and not kept.
#include <gtest/gtest.h>

#include "norvel-core/tree_sitter.hpp"
#include "parser.h"  // the runtime's definition of the grammar record

namespace {

using norvel_language::SupportLang;

// A copy of the Python grammar's record that claims another ABI version.
TSLanguage python_with_abi(std::uint32_t abi) {
  const auto python = norvel_language::ts_language_of(SupportLang::Python);
  TSLanguage copy = *python.get();
  copy.abi_version = abi;
  return copy;
}

TEST(IncompatibleLanguage, IsRefusedAndNotCached) {
  const auto text = *platform::Utf8View::validate("x = 1\n");
  for (std::uint32_t abi : {12u, 16u}) {
    const TSLanguage fake = python_with_abi(abi);
    const auto before = norvel_core::thread_parser_for()->size();
    auto refused = norvel_core::parse_text(text, norvel_language::LanguageHandle(&fake));
    ASSERT_FALSE(refused.has_value()) << abi;
    EXPECT_EQ(norvel_core::to_string(refused.error()), "incompatible `Language` is assigned to a `Parser`.");
    // nothing was kept, so the next parse of that grammar tries again
    EXPECT_EQ(norvel_core::thread_parser_for()->size(), before);
    EXPECT_FALSE(norvel_core::parse_text(text, norvel_language::LanguageHandle(&fake)).has_value());
  }
  // the real grammar still parses on this thread
  EXPECT_TRUE(norvel_core::parse_text(text, SupportLang::Python).has_value());
}

}  // namespace
