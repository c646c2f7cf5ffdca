// DIR, COPY and DEL as batch files meet them: DIR's switches (/W /B /S /A /O /L /P) and DIRCMD,
// its layout (volume serial, "Directory of", dates, thousands separators, the totals), COPY's
// question before it overwrites (/Y, /-Y, COPYCMD, asked at the prompt but not in a batch
// file), DEL's /P and its warning before "*.*", and a switch no command takes, which does
// nothing. Each case is a batch file run in a fresh drive C: and its output byte for byte.
// Where DOSBox is installed, the cases it runs the same way are run there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "command/interpreter.h"
#include "common/programs.h"
#include "common/run.h"
#include "dos/dos_time.h"
#include "testkit/dosbox.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::set_modified_time;
using testkit::TempFolder;

std::time_t at(int year, int month, int day, int hour, int minute) {
  return dos::host_from_stamp(dos::make_stamp(year, month, day, hour, minute, 0));
}

// C:\LIST holds files of each kind DIR tells apart, each stamped differently; C:\DP two texts.
void make_drive(TempFolder& drive, const std::string& batch_file) {
  drive.write("t.bat", batch_file);
  drive.make_folder("list");
  drive.make_folder("list/sub");
  drive.make_folder("dp");
  drive.write("list/a.txt", "alpha\r\n");
  drive.write("list/notes", "");
  drive.write("list/LongFileName.text", "abcde");
  drive.write("list/.hidden", "hi");
  drive.write("list/sub/b.txt", "bbb");
  drive.write("dp/one.txt", "1");
  drive.write("dp/two.txt", "2");
  drive.write("c.txt", "old\r\n");
  drive.write("list/big.dat", "");
  std::filesystem::resize_file(drive / "list/big.dat", 1234567);
  set_modified_time(drive / "list/a.txt", at(1991, 3, 15, 14, 5));
  set_modified_time(drive / "list/big.dat", at(1990, 1, 2, 9, 30));
  set_modified_time(drive / "list/notes", at(1991, 3, 16, 0, 0));
  set_modified_time(drive / "list/LongFileName.text", at(1991, 3, 14, 12, 30));
  set_modified_time(drive / "list/.hidden", at(1991, 3, 13, 8, 0));
  set_modified_time(drive / "list/sub/b.txt", at(1991, 3, 9, 9, 9));
  // Folders last: writing into a folder stamps it.
  set_modified_time(drive / "list/sub", at(1991, 3, 12, 10, 0));
  set_modified_time(drive / "list", at(1991, 3, 11, 11, 11));
  set_modified_time(drive.path(), at(1991, 3, 10, 10, 10));
}

// The serial number and the free bytes are the drive's: each is checked for its form and
// replaced by a mark.
std::string with_marks(const std::string& output) {
  static const std::regex serial(" Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}\r\n");
  static const std::regex free_bytes("\n {1,31}[0-9][0-9,]* bytes free\r\n");
  std::string marked =
      std::regex_replace(output, serial, " Volume Serial Number is ####-####\r\n");
  // The free bytes end in the column of the bytes above them (the 32nd).
  std::smatch found;
  std::string out;
  std::string rest = marked;
  while (std::regex_search(rest, found, free_bytes)) {
    const bool aligned = found.length(0) == 1 + 32 + 13;
    out += found.prefix().str() + (aligned ? "\n<free> bytes free\r\n" : found.str(0));
    rest = found.suffix().str();
  }
  return out + rest;
}

const std::string kVolume =
    "\r\n Volume in drive C has no label\r\n Volume Serial Number is ####-####\r\n";
const std::string kListHeader = kVolume + " Directory of C:\\LIST\r\n\r\n";

struct Case {
  const char* what;
  // Lines of a batch file (CR LF added), or with `typed` one line typed at the prompt.
  std::vector<std::string> lines;
  std::string keys;
  std::string expected;
  bool typed = false;
  // DOSBox prints the same bytes.
  bool dosbox_same = false;
};

// {1} and {2} stand for C:\DP's files in directory order, which is the host's.
std::string with_dp_names(std::string text, const TempFolder& drive) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(drive / "dp")) {
    names.push_back(entry.path().filename().string() == "one.txt" ? "ONE.TXT" : "TWO.TXT");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Appended: GCC's optimiser sees overlaps in "{" + a number that cannot happen.
    const std::string mark = std::string(1, '{').append(std::to_string(i + 1)).append("}");
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), names[i]);
    }
  }
  return text;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"the columns: serial, one blank after \"of\", mm-dd-yy, separators, file(s) and bytes",
       {"dir list /on"},
       "",
       kListHeader +
           ".            <DIR>         03-11-91  11:11a\r\n"
           "..           <DIR>         03-10-91  10:10a\r\n"
           "A        TXT             7 03-15-91   2:05p\r\n"
           "BIG      DAT     1,234,567 01-02-90   9:30a\r\n"
           "LONGFI~1 TEX             5 03-14-91  12:30p LongFileName.text\r\n"
           "NOTES                    0 03-16-91  12:00a\r\n"
           "SUB          <DIR>         03-12-91  10:00a\r\n"
           "        7 file(s)      1,234,579 bytes\r\n"
           "<free> bytes free\r\n"},
      {"wide: [folder] and NAME.EXT, five to a row",
       {"dir list /w /on"},
       "",
       kListHeader +
           "[.]             [..]            A.TXT           BIG.DAT         LONGFI~1.TEX\r\n"
           "NOTES           [SUB]\r\n"
           "        7 file(s)      1,234,579 bytes\r\n"
           "<free> bytes free\r\n"},
      {"/S: a block per folder with matches, then the sum of all",
       {"dir list\\*.txt /s"},
       "",
       kListHeader +
           "A        TXT             7 03-15-91   2:05p\r\n"
           "        1 file(s)              7 bytes\r\n"
           "\r\n"
           " Directory of C:\\LIST\\SUB\r\n"
           "\r\n"
           "B        TXT             3 03-09-91   9:09a\r\n"
           "        1 file(s)              3 bytes\r\n"
           "\r\n"
           "Total files listed:\r\n"
           "        2 file(s)             10 bytes\r\n"
           "<free> bytes free\r\n"},
      {"/B without . and .., with /S as whole paths",
       {"dir list /b /on", "dir list /s /b /on"},
       "",
       "A.TXT\r\nBIG.DAT\r\nLONGFI~1.TEX\r\nNOTES\r\nSUB\r\n"
       "C:\\LIST\\A.TXT\r\nC:\\LIST\\BIG.DAT\r\nC:\\LIST\\LONGFI~1.TEX\r\nC:\\LIST\\NOTES\r\n"
       "C:\\LIST\\SUB\r\nC:\\LIST\\SUB\\B.TXT\r\n"},
      {"/O's keys and their reversal",
       {"dir list /od /b", "dir list /oen /b", "dir list /og-n /b", "dir list /o /b"},
       "",
       "BIG.DAT\r\nSUB\r\nLONGFI~1.TEX\r\nA.TXT\r\nNOTES\r\n"
       "NOTES\r\nSUB\r\nBIG.DAT\r\nLONGFI~1.TEX\r\nA.TXT\r\n"
       "SUB\r\nNOTES\r\nLONGFI~1.TEX\r\nBIG.DAT\r\nA.TXT\r\n"
       "SUB\r\nA.TXT\r\nBIG.DAT\r\nLONGFI~1.TEX\r\nNOTES\r\n"},
      {"/A's attributes: hidden shown only when asked, /A-D files alone, /AD folders",
       {"dir list /a-d /o-s /b", "dir list /ah", "dir list /ad /b /on"},
       "",
       "BIG.DAT\r\nA.TXT\r\nLONGFI~1.TEX\r\nHIDDEN~1\r\nNOTES\r\n" + kListHeader +
           "HIDDEN~1                 2 03-13-91   8:00a .hidden\r\n"
           "        1 file(s)              2 bytes\r\n"
           "<free> bytes free\r\n"
           "SUB\r\n"},
      {"/L in lower case",
       {"dir list /l /w /on"},
       "",
       kListHeader +
           "[.]             [..]            a.txt           big.dat         longfi~1.tex\r\n"
           "notes           [sub]\r\n"
           "        7 file(s)      1,234,579 bytes\r\n"
           "<free> bytes free\r\n"},
      {"DIRCMD's switches first, the command's own turn them off",
       {"set DIRCMD=/b /on", "dir list\\*.txt", "dir list\\a.txt /-b"},
       "",
       "A.TXT\r\n" + kListHeader +
           "A        TXT             7 03-15-91   2:05p\r\n"
           "        1 file(s)              7 bytes\r\n"
           "<free> bytes free\r\n"},
      {"nothing found",
       {"dir list\\*.xyz", "dir list\\*.xyz /b"},
       "",
       kListHeader + "File not found\r\nFile not found\r\n"},
      {"a switch not understood does nothing",
       {"dir /z", "dir list /ax", "copy list\\a.txt new.txt /z", "del list\\*.txt /x",
        "set DIRCMD=/q", "dir list", "set DIRCMD=", "dir /b /on *.txt", "dir list\\*.txt /b"},
       "",
       "Invalid switch - /z\r\nInvalid switch - /ax\r\nInvalid switch - /z\r\n"
       "Invalid switch - /x\r\nInvalid switch - /q\r\nC.TXT\r\nA.TXT\r\n"},
      {"DEL /P asks of each file: N keeps the first, Y deletes the second",
       {"del dp\\*.txt /p", "dir dp /b"},
       "NY",
       "C:\\DP\\{1},    Delete (Y/N)?N\r\nC:\\DP\\{2},    Delete (Y/N)?Y\r\n{1}\r\n"},
      {"DEL of a whole folder warns first; N deletes nothing",
       {"del dp", "del dp\\*.*", "dir dp /b /on"},
       "n\rn\r",
       "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n"
       "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n"
       "ONE.TXT\r\nTWO.TXT\r\n"},
      {"a batch file's COPY overwrites without asking, unless /-Y or COPYCMD says so; /Y on "
       "the line wins over COPYCMD",
       {"copy c.txt list\\old.txt", "copy c.txt list\\old.txt", "copy list\\a.txt c.txt /-y",
        "type c.txt", "set COPYCMD=/-Y", "copy list\\a.txt c.txt /v", "type c.txt",
        "copy list\\big.dat c.txt /y", "dir c.txt /b"},
       "nxy",
       "        1 file(s) copied\r\n        1 file(s) copied\r\n"
       "Overwrite C.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\nold\r\n"
       "Overwrite C.TXT (Yes/No/All)?\r\nOverwrite C.TXT (Yes/No/All)?Y\r\n"
       "        1 file(s) copied\r\nalpha\r\n        1 file(s) copied\r\nC.TXT\r\n"},
      {"All answers for every file after it",
       {"copy dp\\*.txt list /-y", "copy dp\\*.txt list /-y"},
       "a",
       "dp\\{1}\r\ndp\\{2}\r\n        2 file(s) copied\r\n"
       "dp\\{1}\r\nOverwrite LIST\\{1} (Yes/No/All)?A\r\ndp\\{2}\r\n        2 file(s) copied\r\n"},
      {"typed at the prompt, COPY asks",
       {"copy list\\a.txt c.txt"},
       "n",
       "C:\\>copy list\\a.txt c.txt\r\nOverwrite C.TXT (Yes/No/All)?N\r\n"
       "        0 file(s) copied\r\n\r\nC:\\>exit\r\n",
       true},
      {"a bare listing of one match",
       {"dir list\\*.txt /b"},
       "",
       "A.TXT\r\n",
       false,
       true},
  };
  return table;
}

std::string batch_text(const Case& c) {
  std::string text = "@echo off\r\n";
  for (const std::string& line : c.lines) text += line + "\r\n";
  return text;
}

TEST(DirCopyDelForms, EachCasePrintsTheseBytes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    TempFolder drive;
    make_drive(drive, batch_text(c));
    const std::string expected = with_dp_names(c.expected, drive);
    ScopedCurrentDirectory cwd(drive.path());
    testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", drive.path()}})};
    // A typed case is typed at the interpreter's prompt, then EXIT; the others run T.BAT.
    const std::string keys = c.typed ? c.lines.front() + "\r" + c.keys + "exit\r" : c.keys;
    for (char key : keys) tm.keyboard.press(static_cast<unsigned char>(key));
    common::execute(tm.machine, c.typed ? "" : " /C t.bat", run);
    EXPECT_EQ(with_marks(tm.console.bytes()), expected);
    EXPECT_TRUE(tm.keyboard.exhausted());
  }
}

// The one line of /C is run by scripts and host programs with nobody to answer: it overwrites
// as a batch file does.
TEST(DirCopyDelForms, TheLineOfSlashCCopiesWithoutAsking) {
  TempFolder drive;
  make_drive(drive, batch_text({}));
  ScopedCurrentDirectory cwd(drive.path());
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", drive.path()}})};
  common::execute(tm.machine, " /C copy list\\a.txt c.txt", run);
  EXPECT_EQ(tm.console.bytes(), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive.read("c.txt"), drive.read("list/a.txt"));
}

// The serial number is the drive's: the same each time, another for another drive.
TEST(DirCopyDelForms, TheSerialNumberIsTheDrives) {
  TempFolder c_drive;
  TempFolder d_drive;
  testkit::TestMachine tm{testkit::environment_of(
      {{"DOSDECK_DRIVE_C", c_drive.path()}, {"DOSDECK_DRIVE_D", d_drive.path()}})};
  const auto serial = [&](const char* line) {
    tm.console.clear();
    common::execute(tm.machine, std::string(" /C ") + line, run);
    const std::string out = tm.console.bytes();
    const std::size_t at = out.find("Serial Number is ");
    return at == std::string::npos ? std::string() : out.substr(at + 17, 9);
  };
  const std::string c_serial = serial("dir c:\\");
  EXPECT_EQ(c_serial.size(), 9u);
  EXPECT_EQ(serial("dir c:\\"), c_serial);
  EXPECT_NE(serial("dir d:\\"), c_serial);
}

// Where DOSBox is installed: the cases it runs the same way, in a headless DOSBox with the
// drive mounted as C:.
TEST(DirCopyDelForms, DosboxPrintsTheSameForTheSharedCases) {
  if (!testkit::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
  for (const Case& c : cases()) {
    if (!c.dosbox_same) continue;
    SCOPED_TRACE(c.what);
    TempFolder drive;
    make_drive(drive, batch_text(c));
    const std::string expected = with_dp_names(c.expected, drive);
    ASSERT_TRUE(testkit::run_in_dosbox(drive.path(), {"command /c T.BAT > OUT.TXT"}));
    EXPECT_EQ(with_marks(drive.read("OUT.TXT")), expected);
  }
}

}  // namespace
}  // namespace command
