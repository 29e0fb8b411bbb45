#include "shell/configuration.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace velltax::shell {
namespace {

TEST(Configuration, IsTheFixedRecord) {
  ConfigOrError built = build_configuration();
  ASSERT_EQ(built.error, "");
  const AppConfig& c = built.config;
  EXPECT_EQ(c.product_name, "Velltax");
  EXPECT_EQ(c.identifier, "org.velltax.Velltax");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Velltax");
  EXPECT_EQ(c.window.page, "index.html");
  EXPECT_EQ(std::pair(c.window.width, c.window.height), std::pair(1280, 860));
  EXPECT_EQ(std::pair(c.window.min_width, c.window.min_height), std::pair(960, 680));
  EXPECT_EQ(c.window_icon.size(), 4096u);
}

TEST(LargeStack, TheWorkRunsOnAThreadWithAtLeast8MiB) {
  struct Seen {
    bool other_thread = false;
    std::size_t stack = 0;
    pthread_t caller = pthread_self();
  } seen;
  ASSERT_TRUE(run_on_large_stack(
      [](void* p) {
        auto* s = static_cast<Seen*>(p);
        s->other_thread = !pthread_equal(s->caller, pthread_self());
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &s->stack);
        pthread_attr_destroy(&attr);
      },
      &seen));
  EXPECT_TRUE(seen.other_thread);
  EXPECT_GE(seen.stack, 8u << 20);
}

TEST(DataFolder, IsTheUserDataFolderJoinedWithTheIdentifier) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/home/ada/.local/share", "org.velltax.Velltax", "/home/ada/.local/share/org.velltax.Velltax"},
      {"/data/", "org.velltax.Velltax", "/data/org.velltax.Velltax"},
  };
  for (const auto& [base, id, folder] : cases) EXPECT_EQ(data_folder(base, id), folder);
}

}  // namespace
}  // namespace velltax::shell
