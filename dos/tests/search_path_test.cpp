// PATH's two forms: what a host program is started with, and when a program of the suite takes
// the DOS form back. How each DOS folder is found is shown end to end by the interpreter's
// tests; here, the environment's side of it.
#include "dos/search_path.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::TempFolder;

constexpr const char* kDosForm = "D:\\PBIN;D:\\NOWHERE";

class SearchPathTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  const bool made = [this] {
    tmp.make_folder("pbin");
    return true;
  }();
  Environment environment{{"DOSDECK_DRIVE_D=" + tmp.path(), std::string("PATH=") + kDosForm,
                           "DOSDECK_DOS_PATH=left by someone", "TEMP=C:\\TMP"}};
};

TEST_F(SearchPathTest, AHostProgramGetsTheHostFormWithTheDosFormBeside) {
  const std::vector<std::string> entries = host_program_entries(environment);
  EXPECT_EQ(entries, (std::vector<std::string>{"DOSDECK_DRIVE_D=" + tmp.path(),
                                               "PATH=" + tmp / "pbin", "TEMP=C:\\TMP",
                                               std::string("DOSDECK_DOS_PATH=") + kDosForm}));

  environment.set("PATH", "/usr/bin:/bin");
  const std::vector<std::string> host = host_program_entries(environment);
  EXPECT_NE(std::find(host.begin(), host.end(), "PATH=/usr/bin:/bin"), host.end());
  EXPECT_EQ(std::count_if(host.begin(), host.end(),
                          [](const std::string& e) { return e.starts_with("DOSDECK_DOS_PATH="); }),
            0);
}

TEST_F(SearchPathTest, TheDosFormComesBackOnlyWhilePathStillStandsForIt) {
  struct Case {
    const char* why;
    const char* variable;
    const char* value;
    std::string path;  // what PATH is afterwards
  };
  const Case cases[] = {
      {"PATH as it was given", nullptr, nullptr, kDosForm},
      {"a program in between changed PATH", "PATH", "/opt/bin", "/opt/bin"},
      {"the drive map no longer gives the same folders", "DOSDECK_DRIVE_D", "/", tmp / "pbin"},
      {"the variable holds no DOS form", "DOSDECK_DOS_PATH", "/usr/bin", tmp / "pbin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Environment child(host_program_entries(environment));
    if (c.variable != nullptr) child.set(c.variable, c.value);
    take_back_dos_path(child);
    EXPECT_EQ(child.value("PATH"), c.path);
    EXPECT_EQ(child.value(kDosPathVariable), std::nullopt);
  }
}

}  // namespace
}  // namespace dos
