// The environment block: exact names, a change in place, removal, and the strings that name no
// variable.
#include "dos/environment.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(EnvironmentTest, SetReplacesInPlaceRemovesAndRefusesNamesNoVariableHas) {
  Environment environment({"PATH=C:\\DOS", "novalue", "=odd", "COMSPEC=C:\\COMMAND.COM"});
  EXPECT_EQ(environment.entries(), (std::vector<std::string>{"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"}));

  environment.set("PATH", "C:\\BIN");
  environment.set("TEMP", "C:\\TMP");
  environment.set("COMSPEC", "");
  environment.set("", "x");
  environment.set("A=B", "x");
  environment.set("GONE", std::nullopt);
  EXPECT_EQ(environment.entries(), (std::vector<std::string>{"PATH=C:\\BIN", "TEMP=C:\\TMP"}));

  EXPECT_EQ(environment.value("PATH"), "C:\\BIN");
  EXPECT_EQ(environment.value("path"), std::nullopt) << "names are exact; callers fold";
  EXPECT_EQ(environment.value("PAT"), std::nullopt);
  EXPECT_EQ(environment.value("COMSPEC"), std::nullopt);
}

TEST(EnvironmentTest, AChildsCopyIsItsOwn) {
  Environment parent({"PROMPT=$P$G"});
  Environment child = parent;
  child.set("PROMPT", "$G");
  EXPECT_EQ(parent.value("PROMPT"), "$P$G");
}

}  // namespace
}  // namespace dos
