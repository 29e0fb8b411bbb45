#include "shell/file_monitor.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <functional>

#include "test_support.h"

namespace velltax::shell {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::TempDir;

// Runs the main context until `done`; gives up after a long while so that a lost event fails
// rather than hangs.
bool run_until(const std::function<bool()>& done) {
  gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < give_up) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
  return done();
}

TEST(FileMonitor, TellsEveryKindOfChangeOfTheWatchedFileAndFollowsALink) {
  TempDir dir;
  fs::path file = dir / "return.txt";
  put_file(file, "L1 5\n");
  fs::create_symlink(file, dir / "link.txt");
  int changes = 0;
  FileMonitor monitor([&] { ++changes; });
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"written in place", [&] { put_file(file, "L1 6\n"); }},
      {"replaced by a rename",
       [&] {
         put_file(dir / "other.txt", "L1 7\n");
         fs::rename(dir / "other.txt", file);
       }},
      {"removed", [&] { fs::remove(file); }},
      {"made again", [&] { put_file(file, "L1 8\n"); }},
  };
  for (const fs::path& watched : {file, dir / "link.txt"}) {
    ASSERT_TRUE(monitor.watch(watched));
    for (const auto& [what, change] : cases) {
      // What an earlier change still had to tell is told before this one.
      run_until([] { return !g_main_context_pending(nullptr); });
      int before = changes;
      change();
      EXPECT_TRUE(run_until([&] { return changes > before; })) << what << " through " << watched;
    }
  }
  EXPECT_TRUE(monitor.watch({}));
}

TEST(OwnWrites, AChangeIsVelltaxsOwnWhileItWritesAndWhileTheFileIsAsItLeftIt) {
  OwnWrites own;
  EXPECT_FALSE(own.is_own("/r.txt", "1:2:3:4"));
  own.begin("/r.txt");
  own.begin("/r.txt");
  EXPECT_TRUE(own.is_own("/r.txt", "1:2:3:4"));
  own.end("/r.txt", "1:5:3:5");
  // The second write still goes on.
  EXPECT_TRUE(own.is_own("/r.txt", "1:2:3:4"));
  own.end("/r.txt", "1:6:3:6");
  const std::tuple<const char*, std::optional<std::string>, bool> cases[] = {
      {"/r.txt", "1:6:3:6", true},         // as the last write left it
      {"/r.txt", "1:5:3:5", false},        // an earlier version: someone wrote after us
      {"/r.txt", "1:6:3:7", false},        // written since
      {"/r.txt", std::nullopt, false},     // removed since
      {"/other.txt", "1:6:3:6", false},    // never written by Velltax
  };
  for (const auto& [path, stamp, is_own] : cases) {
    EXPECT_EQ(own.is_own(path, stamp), is_own) << path << " " << stamp.value_or("none");
  }
}

}  // namespace
}  // namespace velltax::shell
