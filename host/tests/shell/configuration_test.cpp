#include "shell/configuration.h"

#include <gtest/gtest.h>

namespace velltax::shell {
namespace {

TEST(Configuration, IsTheFixedRecord) {
  auto built = build_configuration();
  ASSERT_TRUE(built) << built.error();
  const AppConfig& c = built.value();
  EXPECT_EQ(c.product_name, "Velltax");
  EXPECT_EQ(c.identifier, "org.velltax.Velltax");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Velltax");
  EXPECT_EQ(c.window.page, "index.html");
  EXPECT_EQ(std::pair(c.window.width, c.window.height), std::pair(1280, 860));
  EXPECT_EQ(std::pair(c.window.min_width, c.window.min_height), std::pair(960, 680));
  EXPECT_EQ(c.window_icon.size(), 4096u);
}

}  // namespace
}  // namespace velltax::shell
