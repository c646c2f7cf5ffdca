// What batch files see of DOS's devices, of a program's redirected standard input, of COMSPEC,
// of the version and of a batch file that changes itself: each case a batch file run by the real
// `command /C` in a folder made drive C:, its standard output and the files it leaves compared
// byte for byte. The cases DOSBox runs the same way are run there too where it is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/environment.h"
#include "testkit/child_process.h"
#include "testkit/dosbox.h"
#include "testkit/temp_folder.h"

namespace command {
namespace {

using testkit::dosbox_installed;
using testkit::run_in_dosbox;
using testkit::run_process;
using testkit::TempFolder;

// Reads standard input and writes it to standard output, 128 bytes a call, until a read gives
// none: function 3Fh on handle 0, 40h on handle 1, then 4Ch.
constexpr char kCatCom[] =
    "\xB4\x3F\x31\xDB\xB9\x80\x00\xBA\x22\x01\xCD\x21\x72\x0F\x09\xC0\x74\x0B\x89\xC1\xB4\x40"
    "\xBB\x01\x00\xCD\x21\xEB\xE3\xB8\x00\x4C\xCD\x21";

// Copies standard input to standard output by DOS's character functions (08h in, 02h out)
// until the end of text (1Ah).
constexpr char kCharsCom[] =
    "\xB4\x08\xCD\x21\x3C\x1A\x74\x08\x88\xC2\xB4\x02\xCD\x21\xEB\xF0\xB8\x00\x4C\xCD\x21";

// Takes one byte by function 08h, then reads up to 1010h bytes of handle 0 after it with 3Fh
// and writes all it got: a read after a character function gets as much as the input holds.
constexpr char kMixedReadCom[] =
    "\xB4\x08\xCD\x21\xA2\x40\x01\xB4\x3F\x31\xDB\xB9\x10\x10\xBA\x41\x01\xCD\x21"
    "\x89\xC1\x41\xB4\x40\xBB\x01\x00\xBA\x40\x01\xCD\x21\xB8\x00\x4C\xCD\x21";

// More than one read-ahead chunk of a file: lines of their numbers.
std::string long_input() {
  std::string text;
  for (int line = 0; text.size() < 4106; ++line) text += std::to_string(line) + "\r\n";
  return text.substr(0, 4106);
}

// Reads lines by function 0Ah into a buffer of 16 at 130h and writes each line's characters
// with 40h, until a line starts with the end of text. ONE.COM stops after one line.
std::string line_com(bool once) {
  using namespace std::string_literals;
  std::string code =
      "\xBA\x30\x01\xB4\x0A\xCD\x21\x8A\x0E\x31\x01\xB5\x00\xBA\x32\x01\xBB\x01\x00"
      "\xB4\x40\xCD\x21\x80\x3E\x32\x01\x1A"s;
  code += once ? "\x90\x90"s : "\x75\xE2"s;
  code += "\xB8\x00\x4C\xCD\x21"s;
  code.resize(0x30, '\0');
  code += '\x10';
  return code;
}

struct Case {
  const char* what;
  // Files made before the run, as folder-relative host names and their bytes ("D/X.TXT"
  // makes folder D).
  std::vector<std::pair<std::string, std::string>> files;
  std::string batch;  // T.BAT
  std::string expected;
  // Files after the run: their bytes, or nullopt for a name that must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> after;
  bool as_dosbox = false;  // DOSBox 0.74 prints and leaves the same
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a folder made once: NUL is in every folder that exists",
       {},
       "@ECHO OFF\r\nIF NOT EXIST C:\\APP\\NUL MD C:\\APP\r\nIF NOT EXIST C:\\APP\\NUL MD C:\\APP\r\n"
       "IF EXIST C:\\APP\\NUL ECHO made\r\n",
       "made\r\n",
       {{"APP/NUL", std::nullopt}},
       true},
      {"devices with any extension, in any folder, in either case",
       {{"D/X.TXT", "x"}},
       "@ECHO OFF\r\nIF EXIST NUL ECHO a\r\nIF EXIST D\\NUL ECHO b\r\nIF EXIST C:\\NUL.TXT ECHO c\r\n"
       "IF EXIST NONE\\NUL ECHO d\r\nIF EXIST con ECHO e\r\nIF EXIST LPT1 ECHO f\r\n",
       "a\r\nb\r\nc\r\ne\r\nf\r\n",
       {},
       true},
      {"TYPE NUL empties a file; what goes to a device makes no file",
       {{"F", "old"}, {"D/X.TXT", "x"}},
       "@ECHO OFF\r\nTYPE NUL > F\r\nECHO x > D\\NUL\r\nECHO y > PRN.TXT\r\nTYPE F\r\n",
       "",
       {{"F", ""}, {"D/NUL", std::nullopt}, {"PRN.TXT", std::nullopt}}},
      {"COPY to a device in a folder, with an extension or a colon copies to the device",
       {{"A.TXT", "a\r\n"}, {"D/X.TXT", "x"}},
       "@ECHO OFF\r\nCOPY A.TXT D\\NUL\r\nCOPY A.TXT PRN.TXT\r\nCOPY A.TXT CON:\r\n",
       "        1 file(s) copied\r\n        1 file(s) copied\r\na\r\n        1 file(s) copied\r\n",
       {{"D/NUL", std::nullopt}, {"PRN.TXT", std::nullopt}}},
      {"a program reads a redirected standard input once, its end no break",
       {{"CAT.COM", std::string(kCatCom, sizeof kCatCom - 1)}, {"A.TXT", "one\r\ntwo\r\n"}},
       "@ECHO OFF\r\nCAT.COM < A.TXT\r\nECHO x| CAT.COM\r\nCAT.COM < NUL\r\nECHO after\r\n",
       "one\r\ntwo\r\nx\r\nafter\r\n",
       {}},
      {"the character functions read a redirected input as it is, its end the end of text; "
       "a program leaves the rest of the file to the next",
       {{"CHARS.COM", std::string(kCharsCom, sizeof kCharsCom - 1)},
        {"LINE.COM", line_com(false)},
        {"ONE.COM", line_com(true)},
        {"IN.TXT", "ab\r\nc\r\n"},
        {"T2.BAT", "@ECHO OFF\r\nONE.COM\r\nONE.COM\r\n"}},
       "@ECHO OFF\r\nCHARS.COM < IN.TXT\r\nECHO x| CHARS.COM\r\nLINE.COM < IN.TXT\r\n"
       "%COMSPEC% /C T2.BAT < IN.TXT\r\n",
       "ab\r\nc\r\nx\r\n"
       "ab\rabc\rc\x1a\r\x1a"
       "ab\rabc\rc",
       {}},
      {"a read of handle 0 after a character function gets the whole rest it asks for",
       {{"MIXED.COM", std::string(kMixedReadCom, sizeof kMixedReadCom - 1)},
        {"IN.TXT", long_input()}},
       "@ECHO OFF\r\nMIXED.COM < IN.TXT\r\n",
       long_input(),
       {}},
      {"COMSPEC names the interpreter when the host set none",
       {},
       "@ECHO OFF\r\n%COMSPEC% /C ECHO hi\r\n",
       "hi\r\n",
       {},
       true},
      {"VER", {}, "@VER\r\n", "\r\ndosdeck DOS Version 6.22\r\n\r\n", {}},
      {"a batch file that deletes itself",
       {},
       "@ECHO OFF\r\nECHO one\r\nDEL %0\r\nECHO two\r\n",
       "one\r\nBatch file missing\r\n",
       {{"T.BAT", std::nullopt}}},
      {"a batch file that rewrites itself runs its new text from where it was",
       {{"NEW.TXT", "@ECHO OFF\r\nTYPE NEW.TXT > T.BAT\r\nECHO new\r\n"}},
       "@ECHO OFF\r\nTYPE NEW.TXT > T.BAT\r\nECHO old\r\n",
       "new\r\n",
       {}},
  };
  return all;
}

void make_files(const TempFolder& drive, const Case& c) {
  for (const auto& [name, bytes] : c.files) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos && !drive.exists(name.substr(0, slash))) {
      drive.make_folder(name.substr(0, slash));
    }
    drive.write(name, bytes);
  }
  drive.write("T.BAT", c.batch);
}

void expect_files_after(const TempFolder& drive, const Case& c) {
  for (const auto& [name, bytes] : c.after) {
    SCOPED_TRACE(name);
    ASSERT_EQ(drive.exists(name), bytes.has_value());
    if (bytes) {
      EXPECT_EQ(drive.read(name), *bytes);
    }
  }
}

TEST(DeviceBatch, EachCasePrintsAndLeavesWhatDosDoes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const TempFolder drive;
    make_files(drive, c);
    dos::Environment environment = dos::Environment::of_process();
    environment.set("DOSDECK_DRIVE_C", drive.path());
    environment.set("PROMPT", std::nullopt);
    environment.set("COMSPEC", std::nullopt);
    const TempFolder output;
    ASSERT_TRUE(run_process({COMMAND_BINARY, "/C", "T.BAT"}, environment.entries(), drive.path(),
                            output / "stdout.bin", std::chrono::seconds(60)));
    EXPECT_EQ(output.read("stdout.bin"), c.expected);
    expect_files_after(drive, c);
  }
}

// DOSBox's own shell runs the cases it shares with DOS: headless, the folder mounted as C:.
TEST(DeviceBatch, DosboxAgreesWhereItRunsTheCaseAsDos) {
  if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed";
  for (const Case& c : cases()) {
    if (!c.as_dosbox) continue;
    SCOPED_TRACE(c.what);
    const TempFolder drive;
    make_files(drive, c);
    ASSERT_TRUE(run_in_dosbox(drive.path(), {"command /c T.BAT > T.OUT"}));
    EXPECT_EQ(drive.read("T.OUT"), c.expected);
    expect_files_after(drive, c);
  }
}

}  // namespace
}  // namespace command
