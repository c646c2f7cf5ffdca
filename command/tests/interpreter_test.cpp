// The interpreter's steps in-process, against the in-process machine and a temporary drive C:
// COPY's joins byte for byte, DIR's listing, the other builtins, redirection of builtins, and
// which program a name starts (recorded, with its tail) or that it is a bad command.
#include "command/interpreter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/programs.h"
#include "common/run.h"
#include "dos/dos_name.h"
#include "dos/dos_time.h"
#include "dos/programs.h"
#include "testkit/long_names.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::modified_time;
using testkit::ScopedCurrentDirectory;
using testkit::set_modified_time;
using testkit::TempFolder;

// A past host modification time in seconds since the epoch. Sources get it so that a copy which
// keeps its source's stamp equals it exactly, while one stamped at copy time is strictly later.
constexpr std::time_t kOld = 1'500'000'000;

// What one command line leaves behind: its exit code, every byte written to the console, and how
// the interpreter ended. The tests below expect kBreak after Ctrl-C and after the keyboard input
// runs out.
struct Outcome {
  int exit_code;
  std::string output;
  common::EndKind kind;
};

// Each test gets a fresh temporary folder that serves both as drive C: and as the current
// directory. The folder starts with bin and sub, plus files whose Ctrl-Z marks tell COPY's ASCII
// and binary modes apart.
class InterpreterTest : public ::testing::Test {
 protected:
  InterpreterTest() {
    tmp.make_folder("bin");
    tmp.make_folder("sub");
    // The length argument is needed because the header holds a NUL after its 1Ah; built from a C
    // string, it would stop before the 00 and the 01.
    tmp.write("head.tmp", std::string("HDR\x1a\x00\x01", 6));
    // The text after the 1Ah lets the tests check that an ASCII read stops at the mark.
    tmp.write("text.txt",
              "text\r\n\x1a"
              "after");
    tmp.write("a.txt", "alpha\r\n");
    // The mark sits mid-file, so each COPY mode shows whether it keeps "tail".
    tmp.write("b.txt", "more\x1atail");
  }

  // The console is cleared first, so the output holds only this line's bytes. The " /C " tail
  // makes the interpreter run the one line and return, as COMMAND /C does.
  Outcome command(std::string_view line) {
    tm.console.clear();
    const std::string tail = " /C " + std::string(line);
    const common::ProgramEnd end = common::execute(tm.machine, tail, run);
    return {end.exit_code, tm.console.bytes(), end.kind};
  }

  // Members are built in declaration order. cwd and tm both need tmp.path(), so tmp comes first.
  // On teardown, tm goes first, then cwd restores the old directory, and the folder is removed
  // last.
  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  // COPYCMD=/Y: these copies overwrite without the question COPY asks at the prompt.
  testkit::TestMachine tm{testkit::environment_of(
      {{"DOSDECK_DRIVE_C", tmp.path()}, {"PATH", "C:\\BIN"}, {"COPYCMD", "/Y"}})};
};

TEST_F(InterpreterTest, CopyJoinsByteForByte) {
  struct Case {
    const char* line;
    std::string result;  // of out.bin
    const char* names;   // printed as they are copied
  };
  // The cases trace one rule set. A lone file copies in binary, so "copy b.txt out.bin" keeps
  // "tail". A "+" join reads in ASCII, so b.txt stops at its mark and one 1Ah ends the result. /a
  // on a source reads only up to the mark. /a on the destination appends one 1Ah, and /b on it
  // drops that final 1Ah.
  const Case cases[] = {
      // The screen file: header unchanged, the text up to its first 1Ah, one 1Ah.
      {"copy head.tmp /b + text.txt /a out.bin", std::string("HDR\x1a\x00\x01text\r\n\x1a", 13),
       "HEAD.TMP\r\nTEXT.TXT\r\n"},
      {"copy a.txt+b.txt out.bin", "alpha\r\nmore\x1a", "A.TXT\r\nB.TXT\r\n"},
      {"copy /b a.txt+b.txt out.bin", "alpha\r\nmore\x1atail", "A.TXT\r\nB.TXT\r\n"},
      {"copy a.txt + b.txt out.bin /b", "alpha\r\nmore", "A.TXT\r\nB.TXT\r\n"},
      {"copy b.txt out.bin", "more\x1atail", ""},
      {"copy b.txt out.bin /a", "more\x1atail\x1a", ""},
      {"copy b.txt /a out.bin", "more\x1a", ""},
      {"copy b.txt/a out.bin/b", "more", ""},
  };
  // COPYCMD=/Y lets every case overwrite out.bin, so each check reads only that case's result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome outcome = command(c.line);
    EXPECT_EQ(tmp.read("out.bin"), c.result);
    // Only a join echoes the source names. Every case then prints the count line, whose count is
    // preceded by eight blanks.
    EXPECT_EQ(outcome.output, std::string(c.names) + "        1 file(s) copied\r\n");
    EXPECT_EQ(outcome.exit_code, 0);
  }
}

// With no destination, the join is written over its first source: a.txt, then b.txt up to its
// mark, then one 1Ah.
TEST_F(InterpreterTest, CopyAppendsToTheFirstSourceWithoutADestination) {
  command("copy a.txt+b.txt");
  EXPECT_EQ(tmp.read("a.txt"), "alpha\r\nmore\x1a");
}

TEST_F(InterpreterTest, AWildcardJoinsInDirectoryOrder) {
  tmp.make_folder("parts");
  for (const char* name : {"one.dat", "two.dat", "three.dat", "four.dat", "five.dat"}) {
    tmp.write(std::string("parts/") + name, std::string(name) + "|");
  }
  std::string expected;
  std::string names;
  // The expected join and name echo follow the host's directory order, not alphabetical order.
  // Each name is echoed with the folder as typed and upper-cased.
  for (const auto& entry : std::filesystem::directory_iterator(tmp / "parts")) {
    expected += entry.path().filename().string() + "|";
    names += "parts\\" + dos::upper_ascii(entry.path().filename().string()) + "\r\n";
  }
  // /b joins the bytes unchanged, and the "|" after each file's own name makes the order visible
  // in the result.
  const Outcome outcome = command("copy /b parts\\*.dat all.bin");
  EXPECT_EQ(tmp.read("all.bin"), expected);
  EXPECT_EQ(outcome.output, names + "        1 file(s) copied\r\n");
}

TEST_F(InterpreterTest, OneFilesCopyKeepsItsStampAJoinIsStampedNow) {
  set_modified_time(tmp / "a.txt", kOld);
  set_modified_time(tmp / "b.txt", kOld);
  command("copy a.txt kept.txt");
  // A wildcard into a folder copies each match on its own, so sub/b.txt should keep kOld just as
  // kept.txt does.
  command("copy *.txt sub");
  command("copy a.txt+b.txt joined.txt");
  EXPECT_EQ(modified_time(tmp / "kept.txt"), kOld);
  EXPECT_EQ(modified_time(tmp / "sub/b.txt"), kOld);
  // The join of a.txt and b.txt is a new file, so its time must come out later than kOld.
  EXPECT_GT(modified_time(tmp / "joined.txt"), kOld);
}

TEST_F(InterpreterTest, CopyEachMatchToItsOwnName) {
  const Outcome into_folder = command("copy *.txt sub");
  EXPECT_EQ(tmp.listing("sub"), "a.txt b.txt text.txt");
  EXPECT_EQ(tmp.read("sub/text.txt"), tmp.read("text.txt"));
  EXPECT_NE(into_folder.output.find("        3 file(s) copied\r\n"), std::string::npos);
  // A wildcard destination gives each match its own base name with the new extension, so three
  // .bak files appear beside the three .txt files.
  command("copy sub\\*.txt sub\\*.bak");
  EXPECT_EQ(tmp.listing("sub"), "a.bak a.txt b.bak b.txt text.bak text.txt");
  // A host path with forward slashes is a name wherever it cannot be a switch (on the host's
  // own drive C:, "/" is the host's root).
  tm.machine.environment.set("DOSDECK_DRIVE_C", std::nullopt);
  command("copy " + tmp / "a.txt" + " " + tmp / "sub/host.txt");
  EXPECT_EQ(tmp.read("sub/host.txt"), "alpha\r\n");
}

TEST_F(InterpreterTest, CopyRefusals) {
  struct Case {
    const char* line;
    const char* output;
  };
  const Case cases[] = {
      {"copy a.txt A.TXT", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
      {"copy a.txt", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
      {"copy nosuch.txt x.txt", "File not found\r\n        0 file(s) copied\r\n"},
      {"copy", "Invalid number of parameters\r\n"},
      {"copy a.txt b c", "Too many parameters\r\n"},
      {"copy a.txt /x b.txt", "Invalid switch - /x\r\n"},
      {"copy a.txt nowhere\\x.txt", "File creation error\r\n        0 file(s) copied\r\n"},
      // Opening a FIFO for writing would wait for a reader for ever.
      {"copy a.txt fifo.txt", "Access denied\r\n        0 file(s) copied\r\n"},
  };
  // The FIFO has to exist before the cases run, since one case copies onto it and expects "Access
  // denied" instead of a blocked open.
  ASSERT_EQ(mkfifo((tmp / "fifo.txt").c_str(), 0666), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome outcome = command(c.line);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.exit_code, 1);
  }
  // None of the refusals, including a copy onto itself, may change the source.
  EXPECT_EQ(tmp.read("a.txt"), "alpha\r\n");
}

TEST_F(InterpreterTest, CopyWithTheConsole) {
  // CON as a destination gets the bytes raw, with no line break added. The count line therefore
  // follows "tail" on the same row.
  EXPECT_EQ(command("copy b.txt con").output, "more\x1atail        1 file(s) copied\r\n");
  EXPECT_EQ(command("copy b.txt nul").output, "        1 file(s) copied\r\n");
  EXPECT_EQ(command("copy b.txt /a con").output, "more\x1a        1 file(s) copied\r\n");
  EXPECT_EQ(command("copy b.txt /a con /b").output, "more        1 file(s) copied\r\n");
  // Each CR ends a line that is stored as CR LF. Each backspace erases one character and echoes as
  // "\b \b", so "two\b\bo" is kept as "to". Ctrl-Z ends the input and echoes as "^Z".
  tm.keyboard.type("one\rtwo\b\bo\r\x1a");
  const Outcome typed = command("copy con typed.txt");
  EXPECT_EQ(tmp.read("typed.txt"), "one\r\nto\r\n");
  EXPECT_EQ(typed.output, "one\r\ntwo\b \b\b \bo\r\n^Z\r\n        1 file(s) copied\r\n");
  // The end of input ends the interpreter as a break, and nothing half-typed is kept.
  tm.keyboard.type("lost");
  EXPECT_EQ(command("copy con lost.txt").kind, common::EndKind::kBreak);
  EXPECT_FALSE(tmp.exists("lost.txt"));
}

// The fixture folder list holds five host entries. The hidden dot file is never listed, so DIR
// counts 6: ".", "..", a.txt, README, the long name and Sub.
class DirTest : public InterpreterTest {
 protected:
  DirTest() {
    tmp.make_folder("list");
    tmp.write("list/a.txt", "alpha\r\n");
    // 1,234,567 bytes gives a size that shows DIR's thousands separators.
    tmp.write("list/README", std::string(1234567, 'r'));
    tmp.write("list/LongFileName.text", "");
    tmp.write("list/.hidden", "");
    tmp.make_folder("list/Sub");
    for (const char* name :
         {"list/a.txt", "list/README", "list/LongFileName.text", "list/Sub", "list", "."}) {
      // Stamping "." (the temporary root) as well as list makes the ".." line show the same date
      // and time as the rest.
      set_modified_time(tmp / name, stamp_time);
    }
  }

  // The entries' lines in directory order, after "." and "..".
  std::string entries() {
    // "." and ".." always lead, and the rest follow the host iterator's order, just as DIR walks
    // the folder.
    std::string lines =
        ".            <DIR>         03-15-91   2:05p\r\n"
        "..           <DIR>         03-15-91   2:05p\r\n";
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "list")) {
      const std::string name = entry.path().filename().string();
      if (name == "a.txt") lines += "A        TXT             7 03-15-91   2:05p\r\n";
      if (name == "README") lines += "README           1,234,567 03-15-91   2:05p\r\n";
      if (name == "LongFileName.text") {
        // The long name becomes six characters plus ~1, with a three-letter extension, and the
        // host name is printed after the time.
        lines += "LONGFI~1 TEX             0 03-15-91   2:05p LongFileName.text\r\n";
      }
      if (name == "Sub") lines += "SUB          <DIR>         03-15-91   2:05p\r\n";
    }
    return lines;
  }

  // The DOS stamp for 14:05 is converted to host time so that DIR shows it back as "2:05p".
  const std::time_t stamp_time =
      dos::host_from_stamp(dos::make_stamp(1991, 3, 15, 14, 5, 0));
};

// Without what depends on the host's drive: the serial number and the bytes (used, free).
std::string without_free_bytes(std::string output) {
  // "Serial Number is " is 17 characters long, and the 9 characters after it are replaced by a
  // fixed mask.
  const std::size_t serial = output.find("Serial Number is ");
  if (serial != std::string::npos) output.replace(serial + 17, 9, "####-####");
  const std::size_t at = output.rfind("file(s)");
  if (at == std::string::npos) return output;
  const std::size_t end = output.find(" bytes free\r\n", at);
  if (end == std::string::npos) return output;
  // Everything between "file(s)" and " bytes free" is cut, including the used bytes and the free
  // count. That leaves "file(s) bytes free" in the expected text.
  return output.substr(0, at + 7) + output.substr(end);
}

TEST_F(DirTest, TheListingInDosColumns) {
  const std::string header =
      "\r\n Volume in drive C has no label\r\n Volume Serial Number is ####-####\r\n"
      " Directory of C:\\LIST\r\n\r\n";
  // Four spellings of the same folder. The last one runs from inside list, and the scoped
  // directory is restored when the if block ends.
  for (const char* line : {"dir list", "dir C:\\LIST\\", "dir list\\*.*", "dir "}) {
    SCOPED_TRACE(line);
    if (std::string_view(line) == "dir ") {
      ScopedCurrentDirectory inside(tmp / "list");
      EXPECT_EQ(without_free_bytes(command(line).output),
                header + entries() + "        6 file(s) bytes free\r\n");
      continue;
    }
    const Outcome outcome = command(line);
    EXPECT_EQ(without_free_bytes(outcome.output),
              header + entries() + "        6 file(s) bytes free\r\n");
    EXPECT_EQ(outcome.exit_code, 0);
  }
}

TEST_F(DirTest, PatternsWideAndNothingFound) {
  const std::string header =
      "\r\n Volume in drive C has no label\r\n Volume Serial Number is ####-####\r\n"
      " Directory of C:\\LIST\r\n\r\n";
  // A name with no extension still lists A.TXT, as the expected line shows.
  EXPECT_EQ(without_free_bytes(command("dir list\\a").output),
            header + "A        TXT             7 03-15-91   2:05p\r\n        1 file(s) bytes free\r\n");
  const Outcome none = command("dir list\\*.xyz");
  // The header is printed even when no file matches, and the exit code is then 1.
  EXPECT_EQ(without_free_bytes(none.output), header + "File not found\r\n");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(command("dir q:\\").output, "Invalid drive specification\r\n");

  std::vector<std::string> columns = {"[.]", "[..]"};
  for (const auto& entry : std::filesystem::directory_iterator(tmp / "list")) {
    const std::string name = entry.path().filename().string();
    if (name == "a.txt") columns.push_back("A.TXT");
    if (name == "README") columns.push_back("README");
    if (name == "LongFileName.text") columns.push_back("LONGFI~1.TEX");
    if (name == "Sub") columns.push_back("[SUB]");
  }
  std::string wide;
  // Five names to a row, each padded to 16 columns. The fifth name of a row, or the last name
  // overall, ends its row with CR LF. With 6 entries, i=4 closes the first row and i=5 closes the
  // second.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool last = i % 5 == 4 || i + 1 == columns.size();
    wide += last ? columns[i] + "\r\n" : columns[i] + std::string(16 - columns[i].size(), ' ');
  }
  EXPECT_EQ(without_free_bytes(command("dir list /w").output),
            header + wide + "        6 file(s) bytes free\r\n");
}

TEST_F(DirTest, PausesAfterEachScreenful) {
  // Thirty more files make the listing longer than one screenful but shorter than two. So there is
  // exactly one prompt, and the single pressed key is the one read.
  for (int i = 0; i < 30; ++i) tmp.write("list/f" + std::to_string(i), "");
  tm.keyboard.press(' ');
  const Outcome outcome = command("dir list /p");
  const std::string prompt = "Press any key to continue . . .\r\n\r\n(continuing C:\\LIST)\r\n";
  const std::size_t at = outcome.output.find(prompt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(outcome.output.find(prompt, at + 1), std::string::npos);
  // Twenty-three lines come before the pause.
  EXPECT_EQ(
      std::count(outcome.output.begin(), outcome.output.begin() + static_cast<long>(at), '\n'), 23);
  EXPECT_TRUE(tm.keyboard.exhausted());
}

TEST_F(InterpreterTest, EchoTypeVerCls) {
  struct Case {
    const char* line;
    std::string output;
  };
  const Case cases[] = {
      {"echo hello  world", "hello  world\r\n"},
      {"ECHO.", "\r\n"},
      {"echo/", "\r\n"},
      {"echo.text", "text\r\n"},
      {"echo", "ECHO is on\r\n"},
      {"echo off", ""},
      {"echo \\#[1m \\\\65", "\\#[1m \\\\65\r\n"},
      {"type text.txt", "text\r\n"},
      {"type nosuch.txt", "File not found - NOSUCH.TXT\r\n"},
      {"ver", "\r\ndosdeck DOS Version 6.22\r\n\r\n"},
      {"cls", "\x1b[2J"},
      {"command /c ver", "\r\ndosdeck DOS Version 6.22\r\n\r\n"},
      {"command.com /c echo nested", "nested\r\n"},
      {"echo a |", "Syntax error\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(command(c.line).output, c.output);
  }
}

TEST_F(InterpreterTest, BuiltinOutputFollowsRedirection) {
  EXPECT_EQ(command("echo one > out.txt").output, "");
  command("echo two>>out.txt");
  command("type out.txt >> out2.txt");
  command("dir nosuch.* > nul");
  // A redirection with no command still creates the file, left empty.
  command("> empty.txt");
  // The blank before ">" stays in ECHO's text, as DOS keeps it.
  EXPECT_EQ(tmp.read("out.txt"), "one \r\ntwo\r\n");
  EXPECT_EQ(tmp.read("out2.txt"), "one \r\ntwo\r\n");
  EXPECT_EQ(tmp.read("empty.txt"), "");
  EXPECT_EQ(command("echo x > nowhere\\x.txt").output, "File creation error\r\n");
  // A failed input redirection reports "File not found" without the name.
  EXPECT_EQ(command("sort < nosuch.txt").output, "File not found\r\n");
  // Standard output is back where it was.
  EXPECT_EQ(command("echo back").output, "back\r\n");
}

TEST_F(InterpreterTest, FilesAndFolders) {
  tmp.write("x1.tmp", "");
  tmp.write("x2.tmp", "");
  tmp.write("keep.txt", "");
  EXPECT_EQ(command("del *.tmp").output, "");
  EXPECT_FALSE(tmp.exists("x1.tmp") || tmp.exists("x2.tmp"));
  // Once nothing matches, DEL reports it instead of staying silent.
  EXPECT_EQ(command("del *.tmp").output, "File not found\r\n");

  EXPECT_EQ(command("ren *.txt *.doc").output, "");
  EXPECT_EQ(tmp.listing(), "a.doc b.doc bin keep.doc sub text.doc");
  EXPECT_EQ(command("ren a.doc b.doc").output, "Duplicate file name or File not found\r\n");
  // Renaming into another folder is refused.
  EXPECT_EQ(command("ren a.doc sub\\a.doc").output, "Invalid parameter\r\n");

  // The answer "n" leaves sub untouched. The echo shows the typed key after the question.
  tm.keyboard.type("n\r");
  EXPECT_EQ(command("del sub").output,
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n");
  tmp.write("sub/gone", "");
  tm.keyboard.type("y\r");
  command("del sub\\*.*");
  EXPECT_EQ(tmp.listing("sub"), "");

  EXPECT_EQ(command("md new").output, "");
  EXPECT_EQ(command("md new").output, "Unable to create directory\r\n");
  EXPECT_EQ(command("cd new").output, "");
  EXPECT_EQ(command("cd").output, "C:\\NEW\r\n");
  EXPECT_EQ(command("rd \\new").output,
            "Invalid path, not directory,\r\nor directory not empty\r\n");
  EXPECT_EQ(command("cd..").output, "");
  EXPECT_EQ(command("chdir").output, "C:\\\r\n");
  EXPECT_EQ(command("rd new").output, "");
  EXPECT_FALSE(tmp.exists("new"));
  EXPECT_EQ(command("cd nowhere").output, "Invalid directory\r\n");
}

// Host names DOS cannot spell have aliases: DIR lists them with their host names spelled with
// "?" after them, COPY, TYPE, FOR and DEL act on each as any other file.
TEST_F(InterpreterTest, NamesDosCannotSpellGoByTheirAliases) {
  const std::string japanese = "\u65e5\u672c.txt";
  // These two bytes are not valid UTF-8, so the name cannot be spelled in DOS either.
  const std::string broken = "\xff\xfe.txt";
  tmp.make_folder("odd");
  tmp.make_folder("out");
  tmp.write("odd/" + japanese, "j");
  tmp.write("odd/" + broken, "b");
  tmp.write("odd/abc.txt", "c");
  tmp.write("odd/keep.doc", "k");

  const std::string listed = command("dir odd\\*.txt").output;
  EXPECT_NE(listed.find("\r\n__~1     TXT             1 "), std::string::npos) << listed;
  EXPECT_NE(listed.find("\r\n__~2     TXT             1 "), std::string::npos) << listed;
  // Each host name has two characters DOS cannot spell before ".txt", and each is shown as "?".
  // Two names give 4.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '?'), 4) << "the host names after them";
  EXPECT_NE(listed.find("        3 file(s)"), std::string::npos) << listed;

  EXPECT_EQ(command("copy odd\\*.txt out").exit_code, 0);
  EXPECT_EQ(tmp.read("out/" + japanese), "j");
  EXPECT_EQ(tmp.read("out/" + broken), "b");
  EXPECT_EQ(tmp.read("out/abc.txt"), "c");
  EXPECT_EQ(command("type odd\\__~1.txt").output, "j");

  // FOR visits the files in directory order, so the output bytes are sorted before the comparison.
  const Outcome each = command("for %f in (odd\\*.txt) do @type %f");
  std::string typed = each.output;
  std::sort(typed.begin(), typed.end());
  EXPECT_EQ(typed, "bcj");
  EXPECT_EQ(each.exit_code, 0);

  EXPECT_EQ(command("del odd\\??.txt").output, "") << "a long name is matched too";
  EXPECT_EQ(tmp.listing("odd"), "abc.txt keep.doc");
}

// A folder of long names, short names and names past 64 characters: DIR lists each once by its
// DOS name in DOS's columns, the host name after it where that is an alias; COPY *.* and
// DEL *.* reach every file, and each is typed by its alias.
TEST_F(InterpreterTest, EveryHostFileHasADosName) {
  tmp.make_folder("long");
  tmp.make_folder("copies");
  const std::vector<testkit::LongNamedFile> files = testkit::long_named_files();
  for (const testkit::LongNamedFile& file : files) tmp.write("long/" + file.host_name, file.bytes);

  const std::string listed = command("dir long").output;
  // The count adds 2 for the "." and ".." entries.
  EXPECT_NE(listed.find("        " + std::to_string(files.size() + 2) + " file(s)"),
            std::string::npos)
      << listed;
  for (const testkit::LongNamedFile& file : files) {
    SCOPED_TRACE(file.host_name);
    // This builds the line DIR prints. The base name is padded to 9 columns and the extension to
    // 12 in all, then the size is right-aligned in 14. "A.TXT" of 7 bytes gives "A", 8 blanks,
    // "TXT", 13 blanks, "7".
    const std::size_t dot = file.dos_name.find('.');
    std::string columns = file.dos_name.substr(0, dot);
    columns.resize(9, ' ');
    columns += file.dos_name.substr(dot + 1);
    columns.resize(12, ' ');
    const std::string size = std::to_string(file.bytes.size());
    std::string line = "\r\n" + columns + std::string(14 - size.size(), ' ') + size + " ";
    const std::size_t at = listed.find(line);
    ASSERT_NE(at, std::string::npos) << listed;
    EXPECT_EQ(listed.find(line, at + 1), std::string::npos) << "listed once";
    const std::size_t end = listed.find("\r\n", at + 2);
    // The 16 characters skipped are the date and time, as in "03-15-91   2:05p". What remains is
    // either empty or a blank followed by the host name.
    const std::string after_time = listed.substr(at + line.size() + 16, end - at - line.size() - 16);
    EXPECT_EQ(after_time, file.dos_name == dos::upper_ascii(file.host_name)
                              ? ""
                              : " " + file.host_name);

    EXPECT_EQ(command("type long\\" + file.dos_name).output, file.bytes);
  }

  EXPECT_EQ(command("copy long\\*.* copies").exit_code, 0);
  for (const testkit::LongNamedFile& file : files) {
    EXPECT_EQ(tmp.read("copies/" + file.host_name), file.bytes) << file.host_name;
  }
  // A long host name also opens directly, not only through its alias.
  EXPECT_EQ(command("type long\\CMakeLists.txt").output, "CMakeLists.txt\r\n")
      << "a long name typed whole";

  tm.keyboard.type("y\r");
  command("del copies\\*.*");
  EXPECT_EQ(tmp.listing("copies"), "");
}

TEST_F(InterpreterTest, TheCurrentFolderIsShownByItsDosNames) {
  tmp.make_folder("My Projects");
  tmp.make_folder("My Projects/notes");
  EXPECT_EQ(command("cd myproj~1\\notes").output, "");
  EXPECT_EQ(command("cd").output, "C:\\MYPROJ~1\\NOTES\r\n");
  tm.machine.environment.set("PROMPT", "$P$G");
  // An empty tail starts the interactive prompt, which reads "exit" and returns. With $P$G, the
  // prompt shows the current folder by its DOS names.
  tm.keyboard.type("exit\r");
  tm.console.clear();
  common::execute(tm.machine, "", run);
  EXPECT_NE(tm.console.bytes().find("C:\\MYPROJ~1\\NOTES>exit"), std::string::npos)
      << tm.console.bytes();
}

TEST_F(InterpreterTest, SetAndPath) {
  command("set dosdeck_set_test=a b");
  EXPECT_EQ(tm.machine.environment.value("DOSDECK_SET_TEST"), "a b");
  // SET changes the machine's environment block, which is checked separately from the process's
  // own environment.
  EXPECT_EQ(std::getenv("DOSDECK_SET_TEST"), nullptr) << "the machine's block, not the process's";
  EXPECT_NE(command("set").output.find("DOSDECK_SET_TEST=a b\r\n"), std::string::npos);
  command("set DOSDECK_SET_TEST=");
  EXPECT_EQ(tm.machine.environment.value("DOSDECK_SET_TEST"), std::nullopt);
  EXPECT_EQ(command("path").output, "PATH=C:\\BIN\r\n");
  // "path ;" clears PATH, so the next query reports "No Path".
  command("path ;");
  EXPECT_EQ(command("path").output, "No Path\r\n");
  command("path=C:\\TOOLS");
  EXPECT_EQ(command("path").output, "PATH=C:\\TOOLS\r\n");
}

TEST_F(InterpreterTest, WhichProgramANameStarts) {
  tmp.write("tool.com", "");
  tmp.write("bin/Report.EXE", "");
  tmp.write("bin/hosttool", "#!/bin/sh\n");
  tmp.write("hosthere", "#!/bin/sh\n");
  // A batch file of the same name comes after the program images.
  tmp.write("tool.bat", "@echo not me\r\n");
  // The host scripts get execute permission, so the search can take them as host programs.
  chmod((tmp / "bin/hosttool").c_str(), 0755);
  chmod((tmp / "hosthere").c_str(), 0755);
  struct Case {
    const char* line;
    std::string started;  // empty: nothing
    std::string tail;
    std::string output;
  };
  const Case cases[] = {
      {"tool a:x.txt two", "./tool.com", " a:x.txt two", ""},
      {"TOOL.COM", "./tool.com", "", ""},
      {"report /x", tmp / "bin/Report.EXE", " /x", ""},
      {"HOSTTOOL \"a b\" c", tmp / "bin/hosttool", " \"a b\" c", ""},
      {"C:\\BIN\\hosttool", tmp / "bin/hosttool", "", ""},
      {"tool/s", "./tool.com", "/s", ""},
      // Host programs in the current directory run only when named with their folder.
      {"hosthere", "", "", "Bad command or file name\r\n"},
      {".\\hosthere x", "./hosthere", " x", ""},
      // After PATH, the suite's own folder (this test program's).
      {"command_tests x", dos::executable_folder() + "/command_tests", " x", ""},
      {"nosuch", "", "", "Bad command or file name\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tm.programs.clear();
    const Outcome outcome = command(c.line);
    EXPECT_EQ(outcome.output, c.output);
    if (c.started.empty()) {
      EXPECT_TRUE(tm.programs.starts().empty());
      EXPECT_EQ(outcome.exit_code, 1);
    } else {
      ASSERT_EQ(tm.programs.starts().size(), 1u);
      EXPECT_EQ(tm.programs.starts().front().program, c.started);
      EXPECT_EQ(tm.programs.starts().front().tail, c.tail);
    }
  }
  // The tail's first name is recorded as parsed. Drive 1 stands for A:, and the name is padded
  // with blanks to eight characters.
  tm.programs.clear();
  command("tool a:x.txt");
  EXPECT_EQ(tm.programs.starts().front().first.drive, 1);
  EXPECT_EQ(tm.programs.starts().front().first.name_view(), "X       ");
}

TEST_F(InterpreterTest, TheExitCodeIsTheLastProgramsAndCtrlCEndsAll) {
  tmp.write("tool.com", "");
  // The queued exit words are used in order, one for each program started.
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kNormalEnd, 9));
  EXPECT_EQ(command("tool").exit_code, 9);
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kNormalEnd, 4));
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kNormalEnd, 6));
  EXPECT_EQ(command("tool | tool").exit_code, 6);
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kCtrlC, 0));
  EXPECT_EQ(command("tool | tool").kind, common::EndKind::kBreak);
  // 1 start for "tool", 2 for the first pipe, and 1 for the second pipe, whose first program's
  // Ctrl-C ends the line before the second runs: 4 in all.
  EXPECT_EQ(tm.programs.starts().size(), 4u);
}

TEST_F(InterpreterTest, APipeThroughAFullFolderIsAFullDisk) {
  tmp.write("big.txt", std::string(300'000, 'x'));
  // The pipe's file may not grow past 100,000 bytes: the host's way of a full disk. The limit
  // stays with a child process.
  auto in_child = [this](const char* line) {
    // The file size limit is set only in a forked child, so it never reaches the test process.
    const pid_t pid = fork();
    if (pid == 0) {
      // With SIGXFSZ ignored, an oversized write fails with an error instead of killing the child.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100'000, 100'000};
      setrlimit(RLIMIT_FSIZE, &limit);
      const Outcome outcome = command(line);
      const bool reported = outcome.output.find("Insufficient disk space\r\n") != std::string::npos;
      const bool went_on = outcome.output.find("after") != std::string::npos;
      // The child exits 0 when the line failed, reported a full disk and did not run ECHO. It
      // exits 1 when the line succeeded and 2 for any other result.
      _exit(outcome.exit_code != 0 && reported && !went_on ? 0 : outcome.exit_code == 0 ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal maps to 128 plus the signal number, so it never reads as a pass.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  EXPECT_EQ(in_child("type big.txt | echo after"), 0);
  // Without the limit the same line goes through to its end.
  const Outcome whole = command("type big.txt | echo after");
  EXPECT_EQ(whole.exit_code, 0);
  EXPECT_EQ(whole.output, "after\r\n");
}

}  // namespace
}  // namespace command

namespace command {
namespace {

// run_program leaves these names to the interpreter rather than start a host program of the
// same name: its list must hold every builtin.
TEST(InternalCommands, RunProgramKnowsEveryBuiltin) {
  // Every builtin's name must be in common::is_internal_command's list, and a program name such as
  // PKZIP must not be.
  for (const Builtin& builtin : builtins()) {
    EXPECT_TRUE(common::is_internal_command(builtin.name)) << builtin.name;
  }
  EXPECT_FALSE(common::is_internal_command("PKZIP"));
}

}  // namespace
}  // namespace command
