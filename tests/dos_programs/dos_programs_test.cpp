// The DOS programs kept with the tests, each run by the interpreter from a batch file with its
// output redirected to a file: the file's bytes, and the exit code the batch file reads, must be
// the ones kept in expected/NAME.txt. Where DOSBox is installed it runs the same batch file
// and must give the same bytes, so what is kept is what a DOS gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "testkit/child_process.h"
#include "testkit/dosbox.h"
#include "testkit/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> built_programs() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(PROGRAMS_DIR, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> kept_file(const std::string& name) {
  std::ifstream in(fs::path(EXPECTED_DIR) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every program and its children in the drive, the program's input if it has one kept, and a
// batch file that runs it and writes the exit code after its output.
void make_drive(const testkit::TempFolder& drive, const std::string& program) {
  for (const std::string& name : built_programs()) {
    fs::copy_file(fs::path(PROGRAMS_DIR) / name, fs::path(drive.path()) / name);
  }
  std::string run = program;
  if (const std::optional<std::string> input = kept_file(program + ".in")) {
    drive.write("IN.TXT", *input);
    run += "<IN.TXT";
  }
  // No blank before a redirection: the program is given an empty command tail.
  std::string batch = "@ECHO OFF\r\n" + run + ">OUT.TXT\r\n";
  for (int code = 0; code < 255; ++code) {
    batch += "IF ERRORLEVEL " + std::to_string(code) + " IF NOT ERRORLEVEL " +
             std::to_string(code + 1) + " ECHO exit " + std::to_string(code) + ">> OUT.TXT\r\n";
  }
  batch += "IF ERRORLEVEL 255 ECHO exit 255>> OUT.TXT\r\n";
  drive.write("T.BAT", batch);
}

class DosProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(DosProgram, PrintsWhatIsKept) {
  const std::string& program = GetParam();
  const std::optional<std::string> expected = kept_file(program + ".txt");
  ASSERT_TRUE(expected) << "no expected output kept for " << program;
  const testkit::TempFolder drive;
  make_drive(drive, program);
  dos::Environment environment = dos::Environment::of_process();
  environment.set("DOSDECK_DRIVE_C", drive.path());
  environment.set("PROMPT", std::nullopt);
  environment.set("COMSPEC", std::nullopt);
  ASSERT_TRUE(testkit::run_process({COMMAND_BINARY, "/C", "T.BAT"}, environment.entries(),
                                   drive.path(), "/dev/null", std::chrono::seconds(60)));
  EXPECT_EQ(drive.read("OUT.TXT"), *expected);
}

TEST_P(DosProgram, DosboxPrintsTheSame) {
  if (!testkit::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
  const std::string& program = GetParam();
  const std::optional<std::string> expected = kept_file(program + ".txt");
  ASSERT_TRUE(expected) << "no expected output kept for " << program;
  const testkit::TempFolder drive;
  make_drive(drive, program);
  ASSERT_TRUE(testkit::run_in_dosbox(drive.path(), {"CALL T.BAT"}));
  EXPECT_EQ(drive.read("OUT.TXT"), *expected);
}

// The children a program starts are programs of their own and may be run alone as well.
INSTANTIATE_TEST_SUITE_P(Kept, DosProgram, ::testing::ValuesIn(built_programs()),
                         [](const ::testing::TestParamInfo<std::string>& program) {
                           std::string name = program.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DosProgram);

}  // namespace
