#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velltax::shell {
namespace {

TEST(DataFolder, IsTheUserDataFolderJoinedWithTheIdentifier) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/home/ada/.local/share", "org.velltax.Velltax", "/home/ada/.local/share/org.velltax.Velltax"},
      {"/data/", "org.velltax.Velltax", "/data/org.velltax.Velltax"},
  };
  for (const auto& [base, id, folder] : cases) EXPECT_EQ(data_folder(base, id), folder);
}

}  // namespace
}  // namespace velltax::shell
