// The real `command` and real host programs: pipes into SORT and the host's sort, redirection,
// exit codes and Ctrl-C passed on, and a program of the suite starting a host program through
// run_program and through the interpreter, checked by the exact argv the started program saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/programs.h"
#include "common/run.h"
#include "host/process.h"
#include "host/terminal.h"
#include "testkit/program_code.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"


namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

struct Finished {
  int status = -1;
  std::string output;
};

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() {
    tmp.write("list.txt", "pear\r\napple\r\nfig\r\n");
    tmp.write("brk", "#!/bin/sh\nkill -INT $$\n");
    chmod((tmp / "brk").c_str(), 0755);
  }

  // Runs `command` with the words in the folder, standard output into a file, standard input
  // from `input`.
  Finished command(const std::vector<std::string>& words, const std::string& input = "/dev/null") {
    std::vector<std::string> all = {COMMAND_BINARY};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string output = tmp / "stdout.bin";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, tmp.path().c_str());
    pid_t child = -1;
    Finished finished;
    std::vector<std::string> entries = environment.entries();
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      waitpid(child, &finished.status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    finished.output = tmp.read("stdout.bin");
    return finished;
  }

  static std::string helpers() {
    return std::filesystem::path(SHOW_ARGV_BINARY).parent_path().string();
  }

  // The environment the interpreter (and the machine below) starts with: the test's own, with
  // its search path and no drive map or interpreter of the user's.
  static dos::Environment test_environment(const TempFolder& tmp) {
    dos::Environment environment = dos::Environment::of_process();
    environment.set("PATH", tmp.path() + ":" + helpers() + ":/usr/bin:/bin");
    environment.set("SHOW_ARGV_FILE", tmp / "argv.txt");
    environment.set("COMSPEC", std::nullopt);
    environment.set("DOSDECK_DRIVE_C", std::nullopt);
    return environment;
  }

  TempFolder tmp;
  dos::Environment environment = test_environment(tmp);
};

int exit_code(const Finished& finished) {
  return WIFEXITED(finished.status) ? WEXITSTATUS(finished.status) : -1;
}

// SORT is the interpreter's own, though the host's sort is on PATH; the host's is reached by
// its path, and takes its own switches.
TEST_F(EndToEndTest, APipeIntoSortAndIntoTheHostsSortByItsPath) {
  const Finished sorted = command({"/C", "type list.txt | sort"});
  EXPECT_EQ(sorted.output, "apple\r\nfig\r\npear\r\n");
  EXPECT_EQ(exit_code(sorted), 0);
  command({"/C", "sort", "<", "list.txt", ">", "sorted.txt"});
  EXPECT_EQ(tmp.read("sorted.txt"), "apple\r\nfig\r\npear\r\n");
  EXPECT_EQ(command({"/C", "echo", "b|sort|sort"}).output, "b\r\n");
  EXPECT_EQ(command({"/C", "type list.txt | sort -r"}).output, "File not found - -R\r\n");
  if (access("/usr/bin/sort", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/sort";
  EXPECT_EQ(command({"/C", "type list.txt | /usr/bin/sort -r"}).output,
            "pear\r\nfig\r\napple\r\n");
}

TEST_F(EndToEndTest, RedirectionAndAppending) {
  command({"/C", "echo one > out.txt"});
  command({"/C", "echo two>>out.txt"});
  EXPECT_EQ(tmp.read("out.txt"), "one \r\ntwo\r\n");
  command({"/C", "dir", "*.txt", ">", "listing.txt"});
  EXPECT_NE(tmp.read("listing.txt").find("LIST     TXT            18"), std::string::npos);
}

TEST_F(EndToEndTest, ExitCodesAndArgvOfHostPrograms) {
  const Finished shown = command({"/C", "show_argv one \"two three\"  four \"\""});
  EXPECT_EQ(exit_code(shown), 7);
  EXPECT_EQ(tmp.read("argv.txt"), "[one]\n[two three]\n[four]\n[]\n");
  const Finished bad = command({"/C", "nosuch"});
  EXPECT_EQ(bad.output, "Bad command or file name\r\n");
  EXPECT_EQ(exit_code(bad), 1);
  EXPECT_EQ(exit_code(command({"/C", "show_argv | sort"})), 0);
}

// An .EXE image found by its name alone from a batch file: its output, and its exit code as
// ERRORLEVEL; one asking for more memory than there is does not run.
TEST_F(EndToEndTest, AnExeRunsFromABatchFileAndSetsErrorlevel) {
  testkit::ProgramCode code(0);
  code.with_segment({0xB8}, 0x0002);                 // MOV AX,seg text
  code.bytes({0x8E, 0xD8, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD, 0x21});  // MOV DS,AX ; 09h at 0
  code.bytes({0xB8, 0x03, 0x4C, 0xCD, 0x21});        // MOV AX,4C03h ; INT 21h
  while (code.size() < 0x20) code.bytes({0x90});
  for (char c : std::string("hi from an exe\r\n$")) code.bytes({static_cast<std::uint8_t>(c)});
  const std::vector<std::uint8_t> file =
      testkit::exe_file(code.image(), code.relocations(), {0, 0x10, 0x0003, 0x0100, 0, 0});
  tmp.write("HI.EXE", std::string(file.begin(), file.end()));
  tmp.write("RUN.BAT",
            "@echo off\r\nhi\r\nif errorlevel 4 echo four\r\nif errorlevel 3 echo three\r\n");
  const Finished run = command({"/C", "run"});
  EXPECT_EQ(run.output, "hi from an exe\r\nthree\r\n");
  EXPECT_EQ(exit_code(command({"/C", "hi"})), 3);

  const std::vector<std::uint8_t> big =
      testkit::exe_file(code.image(), code.relocations(), {0xF000, 0xFFFF, 0x0003, 0x0100, 0, 0});
  tmp.write("BIG.EXE", std::string(big.begin(), big.end()));
  EXPECT_EQ(command({"/C", "big"}).output, "Program too big to fit in memory\r\n");
}

TEST_F(EndToEndTest, WithoutSlashCLinesComeFromStandardInput) {
  environment.set("PROMPT", "$G");
  tmp.write("input.txt", "echo one\r\nsort < list.txt\necho two\nexit");
  const Finished finished = command({}, tmp / "input.txt");
  EXPECT_EQ(finished.output,
            ">echo one\r\none\r\n\r\n"
            ">sort < list.txt\r\napple\r\nfig\r\npear\r\n\r\n"
            ">echo two\r\ntwo\r\n\r\n"
            ">exit\r\n");
  EXPECT_EQ(exit_code(finished), 0);
}

// A program ended by Ctrl-C, and a batch job ended at the question (here by the end of input),
// end the interpreter alike: by SIGINT, which a shell reports as 130, and nothing after runs.
TEST_F(EndToEndTest, ABreakEndsTheInterpreterByCtrlC) {
  tmp.write("ask.bat", "@echo off\r\nbrk\r\necho after\r\n");
  tmp.write("outer.bat", "@echo off\r\ncall ask\r\necho outer after\r\n");
  struct Case {
    const char* line;
    const char* output;
  };
  const Case cases[] = {
      {"brk", ""},
      {"ask", "Terminate batch job (Y/N)? Y\r\n"},
      {"outer", "Terminate batch job (Y/N)? Y\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Finished ended = command({"/C", c.line});
    EXPECT_EQ(ended.output, c.output);
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
  }
}

// Output redirected into a file the disk cannot take (/dev/full answers every write as a full
// disk does) is reported as DOS reports a full disk, and the line fails.
TEST_F(EndToEndTest, RedirectedOutputADiskCannotTakeIsReported) {
  tmp.make_folder("full");
  if (symlink("/dev/full", (tmp / "full/OUT.TXT").c_str()) != 0 || access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  tmp.write("big.txt", std::string(100'000, 'b'));
  tmp.write("screen.com", "\xB4\x09\xBA\x08\x01\xCD\x21\xC3shown$");
  for (const char* line :
       {"echo hello > full\\OUT.TXT", "echo hello >> full\\out.txt", "type big.txt > full\\OUT.TXT",
        "copy big.txt con > full\\OUT.TXT", "dir > full\\OUT.TXT", "screen > full\\OUT.TXT"}) {
    SCOPED_TRACE(line);
    const Finished finished = command({"/C", line});
    EXPECT_EQ(finished.output, "Insufficient disk space\r\n");
    EXPECT_EQ(exit_code(finished), 1);
  }
  const Finished taken = command({"/C", "type big.txt > out.txt"});
  EXPECT_EQ(exit_code(taken), 0);
  EXPECT_EQ(tmp.read("out.txt").size(), 100'000u);
}

// A batch file's DOS PATH reaches a host program as host folders; inside the interpreter, and
// in a program of the suite it starts, PATH is what was set.
TEST_F(EndToEndTest, AHostProgramGetsPathInTheHostsForm) {
  environment.set("DOSDECK_DRIVE_D", tmp.path());
  tmp.make_folder("pbin");
  tmp.make_folder("usr");
  tmp.write("pbin/showpath", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$PATH\" \"$DOSDIR\" > seen.txt\n");
  chmod((tmp / "pbin/showpath").c_str(), 0755);
  const std::string pbin = tmp / "pbin";
  const std::string usr = tmp / "usr";
  struct Case {
    const char* why;
    std::string path;  // as the batch file sets it
    std::string host;  // as the host program sees it
  };
  const Case cases[] = {
      {"drive letters, any letter case", "D:\\PBIN;d:\\usr", pbin + ":" + usr},
      {"folders that are not there are dropped",
       "D:\\NOWHERE;D:\\PBIN;Q:\\BIN;D:\\PBIN\\SHOWPATH;D:\\USR", pbin + ":" + usr},
      {"the current drive and folder", "PBIN;\\USR", pbin + ":" + usr},
      {"host folders in a DOS form", pbin + ";D:\\USR", pbin + ":" + usr},
      {"a host form passes as it is", pbin + ":/nowhere", pbin + ":/nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tmp.write("paths.bat", "@echo off\r\nset DOSDIR=C:\\DOS\r\nset PATH=" + c.path +
                               "\r\nshowpath\r\npath\r\ndosdeck-command /c path\r\n");
    const Finished finished = command({"/C", "paths"});
    EXPECT_EQ(tmp.read("seen.txt"), c.host + "\nC:\\DOS\n");
    EXPECT_EQ(finished.output, "PATH=" + c.path + "\r\nPATH=" + c.path + "\r\n");
    EXPECT_EQ(exit_code(finished), 0);
  }
}

// A program of the suite on a machine whose starts are real.
class SuiteProgramTest : public EndToEndTest {
 protected:
  testkit::TestMachine tm;
  host::Terminal no_terminal{-1};
  host::HostPrograms programs{tm.machine, no_terminal};
  dos::Machine machine{tm.screen, tm.console, tm.keyboard, tm.clock, programs, environment};
  common::Run run{machine};
  ScopedCurrentDirectory cwd{tmp.path()};
};

TEST_F(SuiteProgramTest, RunProgramStartsAHostProgramWithItsArgv) {
  std::filesystem::copy_file(SHOW_ARGV_BINARY, tmp / "show.exe");
  common::run_program(run, "show", " one  \"two three\"   \r");
  EXPECT_EQ(tmp.read("argv.txt"), "[one]\n[two three]\n");
  EXPECT_EQ(run.last_exit_code, 7);
}

TEST_F(SuiteProgramTest, RunProgramReachesAHostProgramThroughTheInterpreter) {
  common::run_program(run, "show_argv", " one  \"two three\" \r");
  EXPECT_EQ(tmp.read("argv.txt"), "[one]\n[two three]\n");
  EXPECT_EQ(run.last_exit_code, 7);
  common::run_program(run, "brk", "\r");
  EXPECT_EQ(run.last_exit_code, 256);
}

TEST_F(SuiteProgramTest, ATailBuiltForAProgramNeverPipesNorRedirects) {
  // A stand-in archiver found along PATH, given a file list as zipslot builds it.
  tmp.make_folder("tools");
  std::filesystem::copy_file(SHOW_ARGV_BINARY, tmp / "tools/pkzip");
  machine.environment.set("PATH", tmp / "tools" + ":" + helpers() + ":/usr/bin:/bin");
  common::run_program(run, "pkzip", " TEMPFILE.ZIP x |touch PWN4 >PWN5 <in \r");
  EXPECT_EQ(tmp.read("argv.txt"), "[TEMPFILE.ZIP]\n[x]\n[|touch]\n[PWN4]\n[>PWN5]\n[<in]\n");
  EXPECT_FALSE(tmp.exists("PWN4"));
  EXPECT_FALSE(tmp.exists("PWN5"));
  // Where nothing of that name is found, the interpreter only says so.
  common::run_program(run, "nosuch", " |touch PWN6 >PWN7\r");
  EXPECT_FALSE(tmp.exists("PWN6"));
  EXPECT_FALSE(tmp.exists("PWN7"));
  // A line the user types for the interpreter keeps its meaning.
  common::run_program(run, "command", " /c echo typed> typed.txt \r");
  EXPECT_EQ(tmp.read("typed.txt"), "typed\r\n");
}

TEST_F(SuiteProgramTest, TheInterpreterGetsTheExactTail) {
  common::run_command(run, " /C echo  \"a  b\"   c > out.txt\r");
  EXPECT_EQ(tmp.read("out.txt"), " \"a  b\"   c \r\n");
  EXPECT_EQ(run.last_exit_code, 0);
}

}  // namespace
}  // namespace command
