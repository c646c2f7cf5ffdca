// The environment block: exact names, a changed variable moved last, removal, and the strings
// that name no variable.
#include "dos/environment.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "testkit/temp_folder.h"

namespace dos {
namespace {

// The constructor keeps only strings with a name before an equals sign, so "novalue" and "=odd"
// are dropped and the other two keep their order.
TEST(EnvironmentTest, SetMovesAChangedVariableLastRemovesAndRefusesNamesNoVariableHas) {
  Environment environment({"PATH=C:\\DOS", "novalue", "=odd", "COMSPEC=C:\\COMMAND.COM"});
  EXPECT_EQ(environment.entries(), (std::vector<std::string>{"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"}));

  // Setting a name that is already present removes its old string and appends the new one, which
  // is why COMSPEC now comes first.
  environment.set("PATH", "C:\\BIN");
  EXPECT_EQ(environment.entries(),
            (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\BIN"}));
  // TEMP is appended and an empty value removes COMSPEC. An empty name and a name holding "="
  // change nothing, and removing the absent GONE is no error, so PATH then TEMP are left.
  environment.set("TEMP", "C:\\TMP");
  environment.set("COMSPEC", "");
  environment.set("", "x");
  environment.set("A=B", "x");
  environment.set("GONE", std::nullopt);
  EXPECT_EQ(environment.entries(), (std::vector<std::string>{"PATH=C:\\BIN", "TEMP=C:\\TMP"}));

  EXPECT_EQ(environment.value("PATH"), "C:\\BIN");
  EXPECT_EQ(environment.value("path"), std::nullopt) << "names are exact; callers fold";
  // A prefix does not match: PAT finds nothing although "PATH=" begins with it.
  EXPECT_EQ(environment.value("PAT"), std::nullopt);
  EXPECT_EQ(environment.value("COMSPEC"), std::nullopt);

  // Setting A takes away both A strings and appends the new one after B.
  Environment twice({"A=1", "B=2", "A=3"});
  twice.set("A", "4");
  EXPECT_EQ(twice.entries(), (std::vector<std::string>{"B=2", "A=4"})) << "one string per name";
}

TEST(EnvironmentTest, AChildsCopyIsItsOwn) {
  Environment parent({"PROMPT=$P$G"});
  Environment child = parent;
  child.set("PROMPT", "$G");
  EXPECT_EQ(parent.value("PROMPT"), "$P$G");
}

// The process's block is read where the process keeps it until first changed or listed; what
// the process does to its own environment afterwards must still not show.
TEST(EnvironmentTest, TheProcesssBlockIsTheOneItHadWhenTaken) {
  testkit::ScopedVariable kept("DOSDECK_TEST_KEPT", "before");
  testkit::ScopedVariable gone("DOSDECK_TEST_GONE", "there");
  testkit::ScopedVariable absent("DOSDECK_TEST_NEW", std::nullopt);
  const Environment taken = Environment::of_process();
  // listed is copied before the process variables change and is only listed inside the block, so
  // the copy has to carry the block as it was taken rather than read the process later.
  Environment listed = taken;
  {
    testkit::ScopedVariable changed("DOSDECK_TEST_KEPT", "after");
    testkit::ScopedVariable removed("DOSDECK_TEST_GONE", std::nullopt);
    testkit::ScopedVariable added("DOSDECK_TEST_NEW", "new");
    EXPECT_EQ(taken.value("DOSDECK_TEST_KEPT"), "before");
    EXPECT_EQ(taken.value("DOSDECK_TEST_GONE"), "there");
    EXPECT_EQ(taken.value("DOSDECK_TEST_NEW"), std::nullopt);
    const std::vector<std::string>& entries = listed.entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "DOSDECK_TEST_KEPT=before"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "DOSDECK_TEST_GONE=there"), entries.end());
  }
  // Equality follows the contents: the changed copy differs, while listed, which was never
  // changed, equals the block it was copied from.
  Environment changed = taken;
  changed.set("DOSDECK_TEST_KEPT", "mine");
  EXPECT_EQ(changed.value("DOSDECK_TEST_KEPT"), "mine");
  EXPECT_EQ(changed.value("DOSDECK_TEST_GONE"), "there");
  EXPECT_EQ(taken.value("DOSDECK_TEST_KEPT"), "before");
  EXPECT_FALSE(changed == taken);
  EXPECT_TRUE(listed == taken);
}

}  // namespace
}  // namespace dos
