#include "shell/render_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace velltax::shell {
namespace {

namespace fs = std::filesystem;

TEST(RenderPolicy, OnlyAnOpenableRenderNodeCountsAsAGpu) {
  fs::path dri = fs::path(::testing::TempDir()) / "velltax-dri-test";
  fs::remove_all(dri);
  EXPECT_FALSE(has_gpu_render_node(dri)) << "no folder at all";
  fs::create_directories(dri);
  std::ofstream(dri / "card0").put('x');
  EXPECT_FALSE(has_gpu_render_node(dri)) << "a display node alone";
  std::ofstream(dri / "renderD128").put('x');
  EXPECT_TRUE(has_gpu_render_node(dri));
  if (::geteuid() != 0) {  // root may open anything
    ::chmod((dri / "renderD128").c_str(), 0);
    EXPECT_FALSE(has_gpu_render_node(dri)) << "a node this user may not open";
  }
  fs::remove_all(dri);
}

}  // namespace
}  // namespace velltax::shell
