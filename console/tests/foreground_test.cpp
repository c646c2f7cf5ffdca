// The foreground program as the resident kit sees it: the folder of the newest process of a
// group, and the whole group frozen and let go.
#include "console/foreground.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/tests/sleeping_group.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using test_support::reaches_state;
using test_support::SleepingGroup;

TEST(Foreground, TheFolderIsTheNewestProcesssAndTheWholeGroupFreezes) {
  const fs::path base =
      fs::temp_directory_path() / std::string("foreground-").append(std::to_string(getpid()));
  fs::create_directories(base / "outer");
  fs::create_directories(base / "inner");
  {
    SleepingGroup group(base / "outer", base / "inner");
    EXPECT_EQ(current_folder_of_group(group.leader), fs::canonical(base / "inner").string());
    {
      FrozenGroup frozen(group.leader);
      EXPECT_TRUE(frozen.frozen());
      EXPECT_TRUE(reaches_state(group.leader, true));
    }
    EXPECT_TRUE(reaches_state(group.leader, false)) << "going on once the freeze ends";
  }
  fs::remove_all(base);
  EXPECT_FALSE(current_folder_of_group(999999999));
  EXPECT_FALSE(FrozenGroup(999999999).frozen());
}

}  // namespace
}  // namespace console
