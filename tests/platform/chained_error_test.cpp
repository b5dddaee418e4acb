#include "platform/chained_error.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ChainedError, DisplaysOutermostFirstJoinedByColon) {
  const platform::ChainedError inner("No such file or directory (os error 2)");
  const auto outer = inner.wrap("cannot read `a.toml`").wrap("the server failed");
  EXPECT_EQ(outer.display(), "the server failed: cannot read `a.toml`: No such file or directory (os error 2)");
  EXPECT_EQ(outer.message(), "the server failed");
  EXPECT_EQ(outer.messages().size(), 3u);
  // wrapping a copy leaves the original alone
  EXPECT_EQ(inner.display(), "No such file or directory (os error 2)");
}

TEST(ChainedError, FromMessagesKeepsOrder) {
  const auto error = platform::ChainedError::from_messages({"a", "b"});
  EXPECT_EQ(error.display(), "a: b");
  EXPECT_EQ(platform::ChainedError::from_messages({}).display(), "");
}

}  // namespace
