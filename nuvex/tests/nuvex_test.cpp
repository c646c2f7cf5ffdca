// NUVEX against the in-process machine with drive C: on a temporary folder: both prompt
// screens row by row, the newer-only rule over a destination, the forms a source and a target
// take, the not-found path, reported failures and their exit code, and a copy cut short.
#include "nuvex/nuvex.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dos_basics.h"
#include "common/files.h"
#include "screen/cp437.h"
#include "testkit/long_names.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace nuvex {
namespace {

using testkit::modified_time;
using testkit::ScopedCurrentDirectory;
using testkit::set_modified_time;
using testkit::TempFolder;

constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kOld = 1'500'000'000;

using Screen = std::vector<std::string>;

using testkit::screen_row;

// The panel's rows with a notice in its small frame.
Screen panel_with(const common::PanelNotice& notice) {
  Screen rows;
  for (int r = 0; r < common::kDosBasicsLines; ++r) {
    std::string cells(common::kDosBasicsPanel[static_cast<std::size_t>(r)]);
    if (r >= 7 && r <= 9) cells.replace(3, 14, notice[static_cast<std::size_t>(r - 7)]);
    rows.push_back(screen::cp437::to_utf8(cells));
  }
  return rows;
}

const common::PanelNotice kTargetMissing = {" \xDB  Target   \xDB", " \xDB  Filespec \xDB",
                                            " \xDB  Missing  \xDB"};

// Shows what the user saw: the screen as it stood each time the program handed its drawing
// to the display (before every key read and every timed wait) and just before each clearing,
// a new picture only when the rows changed. The final screen alone would hide what the
// reminder's clearing wiped.
class WatchedVideo final : public screen::Video {
 public:
  explicit WatchedVideo(screen::ScreenModel& screen) : screen_(screen) {}

  void set_mode(std::uint8_t mode) override {
    flush();
    screen_.set_mode(mode);
  }
  std::uint8_t get_mode() override { return screen_.get_mode(); }
  void set_cursor(screen::CursorPos pos) override { screen_.set_cursor(pos); }
  screen::CursorPos get_cursor() override { return screen_.get_cursor(); }
  screen::Cell read_cell() override { return screen_.read_cell(); }
  void write_cell(screen::Cell cell) override { screen_.write_cell(cell); }
  void teletype(std::uint8_t ch) override { screen_.teletype(ch); }
  void flush() override {
    Screen now;
    for (int r = 0; r < 25; ++r) now.push_back(screen_.row_text(r));
    if (seen.empty() || seen.back().rows != now) seen.push_back({now, screen_.get_cursor()});
  }

  struct Picture {
    Screen rows;
    screen::CursorPos cursor;
  };
  std::vector<Picture> seen;

 private:
  screen::ScreenModel& screen_;
};

class NuvexTest : public ::testing::Test {
 protected:
  common::ProgramEnd nuvex(std::string_view tail) {
    return common::execute(machine, tail, nuvex::run);
  }

  // Writes a file with a modification time.
  void file(const std::string& name, std::string_view bytes, std::time_t stamp = kOld) {
    tmp.write(name, bytes);
    set_modified_time(tmp / name, stamp);
  }

  bool ever_shown(std::string_view text) const {
    for (const auto& picture : video.seen) {
      for (const std::string& r : picture.rows) {
        if (r.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  // The picture in which a row first showed `text`.
  const WatchedVideo::Picture* first_showing(std::string_view text) const {
    for (const auto& picture : video.seen) {
      for (const std::string& r : picture.rows) {
        if (r.find(text) != std::string::npos) return &picture;
      }
    }
    return nullptr;
  }

  void expect_syntax_reminder() {
    const Screen expected = {
        screen_row(),
        screen_row(),
        screen_row(),
        screen_row("SYNTAX---:  NUVEX [Source] [Destination]"),
        screen_row("USAGE----:  Copies file(s) to destination. If file(s) exist in target"),
        screen_row("            directory, only new version of same name is copied over."),
        screen_row(),
        screen_row("EXAMPLE--:  NUVEX *.DOC A:*.*"),
        screen_row(),
        screen_row(),
        screen_row(),
    };
    for (std::size_t r = 0; r < expected.size(); ++r) {
      EXPECT_EQ(tm.screen.row_text(static_cast<int>(r)), expected[r]) << "row " << r + 1;
    }
    EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{10, 0}));
  }

  TempFolder tmp;
  // Made before the current directory moves into WORK.
  const bool folders_made = [this] {
    for (const char* folder : {"SRC", "DST", "WORK"}) tmp.make_folder(folder);
    return true;
  }();
  ScopedCurrentDirectory cwd{tmp / "WORK"};
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  WatchedVideo video{tm.screen};
  dos::Machine machine{video, tm.console, tm.keyboard, tm.clock, tm.programs,
                       tm.machine.environment};
};

TEST_F(NuvexTest, TheSourcePromptScreenIsDrawnAgainForAShortSource) {
  file("SRC/a.txt", "a");
  tm.keyboard.type("ab\r");
  tm.keyboard.type("C:\\SRC\\*.TXT\r");
  tm.keyboard.type("C:\\DST\r");
  const common::ProgramEnd end = nuvex("");

  Screen prompt = panel_with(common::kWaitingNotice);
  prompt.insert(prompt.end(), {screen_row(), screen_row(), screen_row()});
  prompt.push_back(screen_row("Input Source filespec (Ex:  ABC*.DOC): "));
  prompt.resize(25, screen_row());
  const WatchedVideo::Picture* first = first_showing("Input Source filespec");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rows, prompt);
  EXPECT_EQ(first->cursor, (screen::CursorPos{14, 39}));

  // "ab" and its Enter, then the whole screen again, with nothing of the short answer left.
  const auto redrawn = std::count_if(video.seen.begin(), video.seen.end(),
                                     [&](const auto& p) { return p.rows == prompt; });
  EXPECT_EQ(redrawn, 2);

  const WatchedVideo::Picture* typed = first_showing("Input target filespec (Ex:  A:*.*):    C");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->rows[14], screen_row("Input Source filespec (Ex:  ABC*.DOC): C:\\SRC\\*.TXT"));
  EXPECT_EQ(typed->rows[15], screen_row("Input target filespec (Ex:  A:*.*):    C"));
  EXPECT_EQ(typed->rows[16], screen_row());

  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(tmp.read("DST/a.txt"), "a");
  expect_syntax_reminder();
}

TEST_F(NuvexTest, TheDestinationPromptScreenAsksForTheTargetAlone) {
  file("SRC/a.txt", "a");
  tm.keyboard.type("\r");
  const common::ProgramEnd end = nuvex("C:\\SRC\\A.TXT");

  Screen prompt = panel_with(kTargetMissing);
  prompt.insert(prompt.end(), {screen_row(), screen_row(), screen_row()});
  prompt.push_back(screen_row("Input target filespec (Ex:  A:*.*):"));
  prompt.resize(25, screen_row());
  const WatchedVideo::Picture* first = first_showing("Input target filespec");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rows, prompt);
  EXPECT_EQ(first->cursor, (screen::CursorPos{14, 35}));

  // An empty answer is the current folder of the current drive.
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(tmp.read("WORK/a.txt"), "a");
  EXPECT_EQ(modified_time(tmp / "WORK/a.txt"), kOld);
}

TEST_F(NuvexTest, ShortSourcesAreTakenFromTheCommandLine) {
  file("WORK/ab", "two letters");
  const common::ProgramEnd end = nuvex("AB C:\\DST");
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(tmp.read("DST/ab"), "two letters");
  EXPECT_FALSE(ever_shown("DOS BASICS")) << "no prompt when both are given";
  const WatchedVideo::Picture* banner = first_showing("Copying files, please wait");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->rows[1],
            screen_row("                            █  Copying files, please wait █"));
  EXPECT_EQ(banner->cursor, (screen::CursorPos{2, 0}));
  expect_syntax_reminder();
}

TEST_F(NuvexTest, OnlyLaterFilesReplaceTheirTargets) {
  struct Entry {
    const char* name;
    std::optional<std::time_t> source;  // nullopt: only at the destination
    std::optional<std::time_t> target;  // nullopt: not at the destination
    bool read_only_target;
    bool replaced;
  };
  const Entry entries[] = {
      {"newer.txt", kOld + kDay, kOld, false, true},
      {"twosec.txt", kOld + 2, kOld, false, true},
      {"equal.txt", kOld, kOld, false, false},
      {"older.txt", kOld - kDay, kOld, false, false},
      {"missing.txt", kOld, std::nullopt, false, true},
      {"only.txt", std::nullopt, kOld, false, false},
      {"locked.txt", kOld + kDay, kOld, true, false},
      {"lockedequal.txt", kOld, kOld, true, false},
      {"lockednewer.txt", kOld - kDay, kOld, true, false},
  };
  for (const Entry& e : entries) {
    if (e.source) file(std::string("SRC/") + e.name, std::string("new ") + e.name, *e.source);
    if (e.target) file(std::string("DST/") + e.name, std::string("old ") + e.name, *e.target);
    if (e.read_only_target) chmod((tmp / "DST/" + e.name).c_str(), 0444);
  }
  file("SRC/.hidden.txt", "hidden");

  const common::ProgramEnd end = nuvex("C:\\SRC\\*.* C:\\DST");

  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    const std::string target = std::string("DST/") + e.name;
    EXPECT_EQ(tmp.read(target), std::string(e.replaced ? "new " : "old ") + e.name);
    EXPECT_EQ(modified_time(tmp / target), e.replaced ? *e.source : *e.target);
  }
  EXPECT_FALSE(tmp.exists("DST/.hidden.txt"));
  EXPECT_EQ(tmp.listing("DST"),
            "equal.txt locked.txt lockedequal.txt lockednewer.txt missing.txt newer.txt "
            "older.txt only.txt twosec.txt");
  // A target as new as its source or newer is skipped on purpose, read-only or not; a
  // read-only one that is older leaves the destination behind, and says so.
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(
      tm.console.error_lines(),
      (std::vector<std::string>{"*** ERROR ***  Access denied",
                                "               C:\\SRC\\LOCKED.TXT to C:\\DST\\LOCKED.TXT"}));
}

TEST_F(NuvexTest, SourcesAndTargetsInTheirForms) {
  TempFolder drive_a;
  machine.environment.set("DOSDECK_DRIVE_A", drive_a.path());
  file("SRC/one.txt", "1");
  file("SRC/two.doc", "2");
  file("SRC/.secret.txt", "hidden");
  tmp.make_folder("SRC/inner");
  file("SRC/inner/deep.txt", "deep");
  struct Case {
    const char* tail;
    const char* folder;  // where the copies land, relative to the temporary folder
    const char* listing;
  };
  const Case cases[] = {
      {"C:\\SRC C:\\DST", "DST", "one.txt two.doc"},
      {"C:\\SRC\\ C:\\DST\\", "DST", "one.txt two.doc"},
      {"c:/src/*.TXT c:/dst/", "DST", "one.txt"},
      {"C:\\SRC\\*.* A:*.*", "A", "one.txt two.doc"},
      {"C:\\SRC\\*.DOC A:", "A", "two.doc"},
      {"C:\\SRC\\*.TXT C:\\DST\\*.BAK", "DST", "one.BAK"},
      {"C:\\SRC\\*.* ..\\DST", "DST", "one.txt two.doc"},
      {"C:\\SRC\\*.* .", "WORK", "one.txt two.doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::string folder = std::string(c.folder) == "A" ? drive_a.path() : tmp / c.folder;
    EXPECT_EQ(nuvex(c.tail).exit_code, 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
      std::filesystem::remove(entry.path());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
    EXPECT_EQ(listing, c.listing);
  }
}

// A host name DOS cannot spell is found by its alias ("__~1.TXT" and "__~2.TXT" here) and
// copied under its own host name; a second run finds each copy up to date. A target that
// renames such a file is named after its alias, as any name made from a DOS name's pattern.
TEST_F(NuvexTest, NamesDosCannotSpellAreCopiedUnderTheirHostNames) {
  struct Case {
    const char* why;
    std::string name;
  };
  const Case cases[] = {
      {"characters code page 437 lacks", "\u65e5\u672c.txt"},
      {"bytes that are not UTF-8", "\xff\xfe.txt"},
  };
  for (const Case& c : cases) file("SRC/" + c.name, std::string("from ") + c.why);
  file("SRC/ab.txt", "ab");

  for (const char* tail : {"C:\\SRC\\*.* C:\\DST", "C:\\SRC\\??.TXT C:\\DST\\*.*"}) {
    SCOPED_TRACE(tail);
    std::filesystem::remove_all(tmp / "DST");
    tmp.make_folder("DST");
    EXPECT_EQ(nuvex(tail).exit_code, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      EXPECT_EQ(tmp.read("DST/" + c.name), std::string("from ") + c.why);
      EXPECT_EQ(modified_time(tmp / ("DST/" + c.name)), kOld);
    }
    EXPECT_EQ(tmp.read("DST/ab.txt"), "ab");
    EXPECT_EQ(nuvex(tail).exit_code, 0) << "up to date";
  }
  EXPECT_FALSE(ever_shown("ERROR"));

  std::filesystem::remove_all(tmp / "DST");
  tmp.make_folder("DST");
  EXPECT_EQ(nuvex("C:\\SRC\\*.TXT C:\\DST\\*.BAK").exit_code, 0);
  EXPECT_EQ(tmp.listing("DST"), "__~1.BAK __~2.BAK ab.BAK");
  EXPECT_EQ(tmp.read("DST/__~1.BAK"), "from characters code page 437 lacks");
}

// A folder of long names: "*.*" reaches every file by its DOS name, and each copy keeps its
// host name.
TEST_F(NuvexTest, EveryFileOfAFolderOfLongNamesIsCopied) {
  const std::vector<testkit::LongNamedFile> files = testkit::long_named_files();
  for (const testkit::LongNamedFile& each : files) file("SRC/" + each.host_name, each.bytes);
  EXPECT_EQ(nuvex("C:\\SRC\\*.* C:\\DST").exit_code, 0);
  for (const testkit::LongNamedFile& each : files) {
    EXPECT_EQ(tmp.read("DST/" + each.host_name), each.bytes) << each.host_name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "DST"),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(files.size()));
}

// Names and target paths past DOS's 64 bytes are copied like any other: a backup made with
// "*.*" misses nothing the folder holds.
TEST_F(NuvexTest, NamesPastSixtyFourBytesAreCopied) {
  const std::string long_name = std::string(60, 'n') + ".txt";  // 64 characters
  file("SRC/" + long_name, "long");
  file("SRC/" + long_name.substr(1), "63");
  const std::string deep = "DST\\" + std::string(51, 'd');
  tmp.make_folder("DST/" + std::string(51, 'd'));
  for (const std::string& target : {std::string("C:\\DST"), "C:\\" + deep + "\\*.*"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(nuvex("C:\\SRC\\*.* " + target).exit_code, 0);
  }
  for (const std::string& folder : {std::string("DST/"), "DST/" + std::string(51, 'd') + "/"}) {
    EXPECT_EQ(tmp.read(folder + long_name), "long");
    EXPECT_EQ(tmp.read(folder + long_name.substr(1)), "63");
  }
}

TEST_F(NuvexTest, TheSameFilesAsSourceAndTargetCopyNothing) {
  file("SRC/one.txt", "1", kOld);
  file("SRC/two.txt", "2", kOld + kDay);
  const std::string before = tmp.listing("SRC");
  for (const char* tail : {"C:\\SRC\\*.* C:\\SRC", "C:\\SRC\\*.TXT C:\\SRC\\*.*"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(nuvex(tail).exit_code, 0);
    EXPECT_EQ(tmp.listing("SRC"), before);
    EXPECT_EQ(tmp.read("SRC/two.txt"), "2");
    EXPECT_EQ(modified_time(tmp / "SRC/two.txt"), kOld + kDay);
  }
  EXPECT_FALSE(ever_shown("ERROR"));
}

TEST_F(NuvexTest, ASourceThatMatchesNothingIsReportedAndNothingIsCopied) {
  file("SRC/.hidden.txt", "hidden");
  struct Case {
    const char* tail;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\SRC\\*.TXT C:\\DST", "",
       " Unable to verify existance of Source Filespec C:\\SRC\\*.TXT"},
      {"C:\\SRC\\*.TXT", "", " Unable to verify existance of Source Filespec C:\\SRC\\*.TXT"},
      {"C:\\NOWHERE", "", " Unable to verify existance of Source Filespec C:\\NOWHERE"},
      {"", "C:\\SRC\\X*.*\rC:\\DST\r",
       " Unable to verify existance of Source Filespec C:\\SRC\\X*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    video.seen.clear();
    tm.keyboard.type(c.typed);
    const std::int64_t start = tm.clock.now_ms();
    const common::ProgramEnd end = nuvex(c.tail);
    EXPECT_EQ(end.exit_code, 1) << "nothing was copied";
    EXPECT_TRUE(tm.keyboard.exhausted()) << "no prompt for the target after a missing source";
    const WatchedVideo::Picture* shown = first_showing("Unable to verify");
    ASSERT_NE(shown, nullptr);
    const auto at = std::find(shown->rows.begin(), shown->rows.end(), screen_row(c.message));
    ASSERT_NE(at, shown->rows.end());
    // LF CR, then CR LF: the cursor two rows further down, in column 1.
    EXPECT_EQ(shown->cursor.row, at - shown->rows.begin() + 2);
    EXPECT_EQ(shown->cursor.col, 0);
    // Three seconds for the message, two for the reminder.
    EXPECT_GE(tm.clock.now_ms() - start, 5000);
    EXPECT_LT(tm.clock.now_ms() - start, 6000);
    expect_syntax_reminder();
    EXPECT_EQ(tmp.listing("DST"), "");
  }
}

TEST_F(NuvexTest, AFileThatCannotBeCopiedIsReportedAndTheCopyGoesOn) {
  file("SRC/a.txt", "a");
  file("SRC/b.txt", "b");
  file("SRC/c.txt", "c");
  // A folder where b.txt would go: that one copy fails.
  tmp.make_folder("DST/b.txt");
  const std::int64_t start = tm.clock.now_ms();
  const common::ProgramEnd end = nuvex("C:\\SRC\\*.TXT C:\\DST");

  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(tmp.read("DST/a.txt"), "a");
  EXPECT_EQ(tmp.read("DST/c.txt"), "c");
  const WatchedVideo::Picture* shown = first_showing("*** ERROR ***");
  ASSERT_NE(shown, nullptr);
  const auto at =
      std::find(shown->rows.begin(), shown->rows.end(), screen_row("*** ERROR ***  Access denied"));
  ASSERT_NE(at, shown->rows.end());
  EXPECT_EQ(*(at + 1), screen_row("               C:\\SRC\\B.TXT to C:\\DST\\B.TXT"));
  EXPECT_EQ(std::count_if(shown->rows.begin(), shown->rows.end(),
                          [](const std::string& r) { return r.starts_with("*** ERROR"); }),
            1);
  // The report stays up for three seconds before the reminder clears it; a log keeps it.
  EXPECT_GE(tm.clock.now_ms() - start, 5000);
  expect_syntax_reminder();
  EXPECT_EQ(tm.console.error_lines(),
            (std::vector<std::string>{"*** ERROR ***  Access denied",
                                      "               C:\\SRC\\B.TXT to C:\\DST\\B.TXT"}));
}

TEST_F(NuvexTest, EveryFailureIsReportedWithItsFile) {
  file("WORK/a.txt", "a");
  struct Case {
    const char* name;
    std::string target;
    std::string error;
    std::string file;
  };
  const Case cases[] = {
      {"missing target folder", "C:\\NOWHERE\\", "Path not found", "A.TXT to C:\\NOWHERE\\A.TXT"},
      {"invalid drive", "Q:", "Invalid drive specified", "A.TXT to Q:A.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    video.seen.clear();
    tm.screen.set_mode(3);
    EXPECT_EQ(nuvex("*.TXT " + c.target).exit_code, 1);
    // The banner, then the report under it; the rows run on into each other where a line
    // wraps.
    const WatchedVideo::Picture* shown = first_showing("*** ERROR ***");
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->rows[1],
              screen_row("                            █  Copying files, please wait █"));
    std::string under_banner;
    for (std::size_t r = 2; r < 5; ++r) under_banner += shown->rows[r];
    std::string expected = screen_row("*** ERROR ***  " + c.error);
    std::string file_line = "               " + c.file;
    file_line.resize((file_line.size() + 79) / 80 * 80, ' ');
    expected += file_line;
    expected.resize(3 * 80, ' ');
    EXPECT_EQ(under_banner, expected);
    EXPECT_EQ(tmp.listing("DST"), "");
  }
}

// A NUVEX run in a child process, where a file size limit holds; the child ends with the
// run's exit code, or 99 when the run does not end normally. An alarm ends a child that hangs.
int run_in_child(const dos::Environment& environment, const std::string& tail,
                 rlim_t file_size_limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{file_size_limit, file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    testkit::TestMachine child{environment};
    const common::ProgramEnd end = common::execute(child.machine, tail, nuvex::run);
    _exit(end.kind == common::EndKind::kNormal ? end.exit_code : 99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(NuvexTest, ACopyCutShortLeavesTheOldTargetAndTheNextRunFinishesIt) {
  const std::string big(3 * 65'520, 'n');
  file("SRC/big.bin", big, kOld + kDay);
  file("SRC/small.txt", "small", kOld + kDay);
  file("DST/big.bin", "the old target", kOld);

  EXPECT_EQ(run_in_child(machine.environment, "C:\\SRC\\*.* C:\\DST", 100'000), 1);
  EXPECT_EQ(tmp.read("DST/big.bin"), "the old target");
  EXPECT_EQ(modified_time(tmp / "DST/big.bin"), kOld);
  EXPECT_EQ(tmp.read("DST/small.txt"), "small") << "the copy went on after the failure";
  EXPECT_EQ(tmp.listing("DST"), "big.bin small.txt");

  EXPECT_EQ(run_in_child(machine.environment, "C:\\SRC\\*.* C:\\DST", RLIM_INFINITY), 0);
  EXPECT_EQ(tmp.read("DST/big.bin"), big);
  EXPECT_EQ(modified_time(tmp / "DST/big.bin"), kOld + kDay);
}

TEST_F(NuvexTest, ATargetThatIsNotAPlainFileIsAFailureNeverOpened) {
  file("SRC/a.txt", "a", kOld + kDay);
  file("SRC/fifo.txt", "f", kOld + kDay);
  file("SRC/z.txt", "z", kOld + kDay);
  file("DST/old.txt", "o", kOld);
  ASSERT_EQ(mkfifo((tmp / "DST/fifo.txt").c_str(), 0666), 0);

  EXPECT_EQ(run_in_child(machine.environment, "C:\\SRC\\*.* C:\\DST", RLIM_INFINITY), 1);
  EXPECT_EQ(tmp.read("DST/a.txt"), "a");
  EXPECT_EQ(tmp.read("DST/z.txt"), "z");
  struct stat st {};
  ASSERT_EQ(lstat((tmp / "DST/fifo.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace nuvex
