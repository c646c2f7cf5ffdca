// GRABKEEP, both editions, against the in-process machine and its kit in a folder of its own:
// the parameter words, every message byte for byte as the BIOS receives it, the typed-name
// rule, the kit's refusals, captures on the hot key and on POPUP, the delayed unload, and the
// machine without a kit.
#include "grabkeep/grabkeep.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/run.h"
#include "screen/keyboard.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace grabkeep {
namespace {

using testkit::InProcessKit;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;
using CopyState = InProcessKit::CopyState;

// The identification both editions register under, which copy() looks up in the kit.
constexpr dos::ResidentIdentification kId = "grabkeep";
// The hot keys are taken from the editions themselves, so a changed edition changes what these
// tests press and expect.
constexpr common::HotKey kAlt0 = kAltZeroEdition.hot_key;
constexpr common::HotKey kCtrlC = kCtrlCEdition.hot_key;

// The screen of the machine, keeping every byte that reaches the BIOS teletype: messages in BIOS
// output mode are checked byte for byte, line ends included, which the screen alone cannot show.
class TeletypeRecorder final : public screen::Video {
 public:
  // Every call goes on to the screen model unchanged; teletype bytes are also kept.
  explicit TeletypeRecorder(screen::ScreenModel& screen) : screen_(screen) {}
  void set_mode(std::uint8_t mode) override { screen_.set_mode(mode); }
  std::uint8_t get_mode() override { return screen_.get_mode(); }
  void set_cursor(screen::CursorPos pos) override { screen_.set_cursor(pos); }
  screen::CursorPos get_cursor() override { return screen_.get_cursor(); }
  screen::Cell read_cell() override { return screen_.read_cell(); }
  void write_cell(screen::Cell cell) override { screen_.write_cell(cell); }
  void teletype(std::uint8_t ch) override {
    bytes_.push_back(static_cast<char>(ch));
    screen_.teletype(ch);
  }

  // Returns the bytes kept since the last take and starts afresh, so each check sees only what one
  // run printed.
  std::string take() { return std::exchange(bytes_, {}); }

 private:
  screen::ScreenModel& screen_;
  std::string bytes_;
};

constexpr std::string_view kNotInstalled =
    "The screen capture TSR hasn't been installed yet.\n\r"
    "GRABKEEP, by itself, installs the TSR.\n\r";
constexpr std::string_view kAlreadyInstalled =
    "The screen capture TSR program has already been installed.\n\r";
constexpr std::string_view kQuestion =
    "What is the file name you want the screens appended to?\n\r\r\n";
constexpr std::string_view kRule =
    "Filename must exceed 3 characters including drive, dir and .ext\n\r";

// The notice both editions print, with the edition's hot key and the capture file name.
std::string notice(std::string_view hot_key, std::string_view name) {
  std::string text = "Installing screen capture program.\n\rAll screens toggled with ";
  text.append(hot_key).append(" are redirected to ").append(name).append(".\n\r");
  text.append(
      "\r\n"
      "SYNTAX--: GRABKEEP [UNLOAD]/[ENABLE]/[DISABLE]/[POPUP]\n\r"
      "SYNTAX--: GRABKEEP [U]/[E]/[D]/[P]\n\r");
  return text;
}

std::string ctrlc_notice(std::string_view name) { return notice("Ctrl-C", name); }

std::string alt0_notice(std::string_view name) {
  return notice("Alt-0", name)
      .append(
          "\r\n"
          "If one of the above reserved words is not used as a parameter, then\n\r"
          "the {optional} parameter becomes the file that will be appended to.\n\r"
          "\r\n"
          "This VORNAK product incorporates the TesSeRact library.\n\r");
}

class GrabkeepTest : public ::testing::Test {
 protected:
  // Runs GRABKEEP with `tail` as its command tail; the edition reaches the run through a static
  // because the lambda handed to execute captures nothing.
  common::ProgramEnd grabkeep(const Edition& edition, std::string_view tail) {
    edition_ = &edition;
    return common::execute(machine, tail, [](common::Run& run) { run_edition(run); });
  }
  common::ProgramEnd grabkeep(std::string_view tail) { return grabkeep(kAltZeroEdition, tail); }
  static void run_edition(common::Run& run) { grabkeep::run(run, *edition_); }

  // Installs a copy with a capture file and forgets the notice.
  void install(const Edition& edition, std::string_view file_name) {
    ASSERT_EQ(grabkeep(edition, file_name).kind, common::EndKind::kResident);
    teletype.take();
  }

  // The resident copy under kId, or null when the kit holds none.
  const InProcessKit::Copy* copy() const { return tm.kit.copy(kId); }

  // Writes code page 437 bytes into row `row` (from 0) from its first column.
  void show(int row, std::string_view bytes) {
    // The cursor is set before each cell, so every byte lands in its own column of the row.
    for (std::size_t col = 0; col < bytes.size(); ++col) {
      tm.screen.set_cursor({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)});
      tm.screen.write_cell({static_cast<std::uint8_t>(bytes[col]), 0x07});
    }
  }

  // Members are built in this order: the folder, the move into it, the machine whose drive C is
  // that folder, the recorder around its screen, then the machine the program runs on, which takes
  // the recorder in place of the screen so that every BIOS byte is recorded.
  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  TeletypeRecorder teletype{tm.screen};
  dos::Machine machine{
      teletype, tm.console, tm.keyboard, tm.clock, tm.programs, tm.machine.environment, tm.kit};
  // Set by grabkeep() before each run and read by run_edition, which the capture-free lambda can
  // name.
  static inline const Edition* edition_ = nullptr;
};

TEST_F(GrabkeepTest, ControlWordsInAnyCaseAndEveryOtherWordIsAFileName) {
  struct Case {
    const char* tail;
    CopyState state;      // of the resident copy afterwards
    bool pop_up_pending;  // a POPUP request
    const char* message;  // what the BIOS shows
  };
  // Only parameter 1 is compared, so "Disable extra words" still disables; POPUP prints nothing
  // and leaves the copy enabled with a pop-up pending.
  const Case words[] = {
      {"disable", CopyState::kDisabled, false, "The screen capture TSR has been DISABLED.\n\r"},
      {"D", CopyState::kDisabled, false, "The screen capture TSR has been DISABLED.\n\r"},
      {"Disable extra words", CopyState::kDisabled, false,
       "The screen capture TSR has been DISABLED.\n\r"},
      {"ENABLE", CopyState::kEnabled, false, "The screen capture TSR has been ENABLED.\n\r"},
      {"e", CopyState::kEnabled, false, "The screen capture TSR has been ENABLED.\n\r"},
      {"UnLoad", CopyState::kUnloading, false, "The screen capture TSR has been UNLOADED.\n\r"},
      {"u", CopyState::kUnloading, false, "The screen capture TSR has been UNLOADED.\n\r"},
      {"POPUP", CopyState::kEnabled, true, ""},
      {"p", CopyState::kEnabled, true, ""},
  };
  // Each case gets a fresh kit and always an Alt-0 copy: both editions share the identification,
  // so the Ctrl-C edition's words reach that copy too.
  for (const Edition* edition : {&kAltZeroEdition, &kCtrlCEdition}) {
    for (const Case& c : words) {
      SCOPED_TRACE(c.tail);
      tm.kit = InProcessKit{};
      install(kAltZeroEdition, "cap.txt");
      const common::ProgramEnd end = grabkeep(*edition, c.tail);
      EXPECT_EQ(end.kind, common::EndKind::kNormal);
      EXPECT_EQ(end.exit_code, 0);
      EXPECT_EQ(teletype.take(), c.message);
      ASSERT_NE(copy(), nullptr);
      EXPECT_EQ(copy()->state, c.state);
      EXPECT_EQ(copy()->pop_up_pending, c.pop_up_pending);
    }
  }

  // Only the exact words count: these install with themselves as the capture file name,
  // whatever their length.
  for (const char* name : {"dis", "popup.txt", "x", "Ds", "enabled"}) {
    SCOPED_TRACE(name);
    tm.kit = InProcessKit{};
    // The length rule holds only for a typed name, so even "x" installs straight from the
    // parameter.
    const common::ProgramEnd end = grabkeep(name);
    EXPECT_EQ(end.kind, common::EndKind::kResident);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(teletype.take(), alt0_notice(name));
    ASSERT_TRUE(tm.kit.press_hot_key(kAlt0));
    EXPECT_TRUE(tmp.exists(name)) << "the pop-up appends to the named file";
    // A capture sends only a bell to the teletype.
    EXPECT_EQ(teletype.take(), "\a");
  }
}

TEST_F(GrabkeepTest, MessagesWithNoCopyOrACopyResident) {
  // With no copy resident, each control word says so and still ends with code 0.
  for (const char* word : {"disable", "e", "UNLOAD", "p"}) {
    SCOPED_TRACE(word);
    const common::ProgramEnd end = grabkeep(kCtrlCEdition, word);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(teletype.take(), kNotInstalled);
  }
  EXPECT_EQ(copy(), nullptr);

  install(kAltZeroEdition, "cap.txt");
  // Once a copy is resident, an install of either edition stops at once, with or without a name;
  // the keyboard is never read, so the question is never asked.
  for (const char* tail : {"", "other.txt"}) {
    for (const Edition* edition : {&kAltZeroEdition, &kCtrlCEdition}) {
      SCOPED_TRACE(tail);
      const common::ProgramEnd end = grabkeep(*edition, tail);
      EXPECT_EQ(end.kind, common::EndKind::kNormal);
      EXPECT_EQ(end.exit_code, 0);
      EXPECT_EQ(teletype.take(), kAlreadyInstalled) << "the name is not asked for";
    }
  }
  EXPECT_EQ(tm.keyboard.reads(), 0);
}

TEST_F(GrabkeepTest, EachEditionsNoticeAndHotKey) {
  EXPECT_EQ(grabkeep(kCtrlCEdition, "a:\\screens.log").kind, common::EndKind::kResident);
  EXPECT_EQ(teletype.take(), ctrlc_notice("a:\\screens.log"));
  ASSERT_NE(copy(), nullptr);
  EXPECT_EQ(copy()->hot_key, kCtrlC);
  EXPECT_EQ(copy()->flags, dos::kPopUpOnHotKeyOnly);

  tm.kit = InProcessKit{};
  EXPECT_EQ(grabkeep(kAltZeroEdition, "screens.log").kind, common::EndKind::kResident);
  EXPECT_EQ(teletype.take(), alt0_notice("screens.log"));
  ASSERT_NE(copy(), nullptr);
  EXPECT_EQ(copy()->hot_key, kAlt0);
}

TEST_F(GrabkeepTest, ATypedNameMustBeLongerThanThreeCharacters) {
  struct Case {
    const char* typed[3];  // the lines typed, the last one accepted
    const char* name;
  };
  // a:x has exactly three characters and is refused, while a:xy with four is accepted; an empty
  // line and abc are refused, and four blanks pass because blanks count.
  const Case cases[] = {
      {{"a:x", "a:xy"}, "a:xy"},
      {{"", "abc", "    "}, "    "},
      {{"shot.txt"}, "shot.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.kit = InProcessKit{};
    std::string expected;
    // Every line typed follows one question, and every question after the first follows the rule,
    // in the order the program prints them.
    for (const char* line : c.typed) {
      // Unused entries of typed are null.
      if (line == nullptr) break;
      if (!expected.empty()) expected += kRule;
      expected += kQuestion;
      tm.keyboard.type(line);
      tm.keyboard.press(screen::keys::kEnter);
    }
    EXPECT_EQ(grabkeep("").kind, common::EndKind::kResident);
    EXPECT_EQ(teletype.take(), expected + alt0_notice(c.name));
    // Every typed line was read, so the program asked exactly as many times as there were lines.
    EXPECT_TRUE(tm.keyboard.exhausted());
  }
}

TEST_F(GrabkeepTest, TheKitRefusesAnInstallOverAHeldScanCode) {
  // Another resident program holds the 0 key under another shift state.
  tm.kit.hold_hot_key("other", {11, common::kShiftCtrl});
  // The kit refuses scan code 11 held under any shift state. The refusal comes after the notice,
  // and since it is not a missing kit, GRABKEEP adds nothing and ends with code 2.
  const common::ProgramEnd end = grabkeep("cap.txt");
  EXPECT_EQ(end.kind, common::EndKind::kNormal);
  EXPECT_EQ(end.exit_code, 2);
  EXPECT_EQ(teletype.take(), alt0_notice("cap.txt")) << "no message of its own";
  EXPECT_EQ(copy(), nullptr);

  // The Ctrl-C edition's scan code is free.
  EXPECT_EQ(grabkeep(kCtrlCEdition, "cap.txt").kind, common::EndKind::kResident);
}

TEST_F(GrabkeepTest, TheHotKeyAndPopUpCaptureIntoTheFolderCurrentAtTheCapture) {
  install(kAltZeroEdition, "cap.txt");
  tm.screen.set_mode(3);
  show(0, "C:\\>grabkeep cap.txt");
  show(2, "  inner   blanks");
  // Each of the 25 rows is written with its trailing blanks dropped but its leading and inner
  // blanks kept, each ending CR LF, so the empty rows 1 and 3 to 24 are bare CR LF.
  std::string one_capture = "C:\\>grabkeep cap.txt\r\n\r\n  inner   blanks\r\n";
  for (int row = 3; row < 25; ++row) one_capture += "\r\n";

  // Alt and Ctrl together on the 0 key are not the hot key: the kit passes the key on, and nothing
  // is captured.
  EXPECT_FALSE(tm.kit.press_hot_key({11, common::kShiftAlt | common::kShiftCtrl}));
  EXPECT_FALSE(tmp.exists("cap.txt"));
  EXPECT_TRUE(tm.kit.press_hot_key(kAlt0));
  EXPECT_TRUE(tm.kit.press_hot_key(kAlt0));
  EXPECT_EQ(tmp.read("cap.txt"), one_capture + one_capture);
  // One bell for each capture.
  EXPECT_EQ(tm.screen.bell_count(), 2);

  tmp.make_folder("later");
  {
    // A POPUP request is carried out at the kit's next safe moment, here while later is current,
    // so the name without folder lands there and the first file is left as it was.
    ScopedCurrentDirectory moved(tmp / "later");
    ASSERT_EQ(grabkeep("popup").exit_code, 0);
    tm.kit.safe_moment();
  }
  EXPECT_EQ(tmp.read("later/cap.txt"), one_capture);
  EXPECT_EQ(tmp.read("cap.txt"), one_capture + one_capture);
}

TEST_F(GrabkeepTest, DisabledCopiesPassTheKeyAndKeepAPopUpForTheirNextEnable) {
  install(kAltZeroEdition, "cap.txt");
  // The Ctrl-C edition's DISABLE reaches the Alt-0 copy through the shared identification, and a
  // second disable is still answered with the message.
  EXPECT_EQ(grabkeep(kCtrlCEdition, "DISABLE").exit_code, 0);
  EXPECT_EQ(grabkeep("d").exit_code, 0);
  EXPECT_EQ(teletype.take(),
            "The screen capture TSR has been DISABLED.\n\r"
            "The screen capture TSR has been DISABLED.\n\r");
  EXPECT_FALSE(tm.kit.press_hot_key(kAlt0)) << "the key reaches the foreground program";

  // A pop-up asked for while the copy is disabled is kept rather than carried out; after enable,
  // two safe moments give exactly one capture.
  EXPECT_EQ(grabkeep("popup").exit_code, 0);
  tm.kit.safe_moment();
  EXPECT_FALSE(tmp.exists("cap.txt"));
  EXPECT_EQ(grabkeep("enable").exit_code, 0);
  tm.kit.safe_moment();
  tm.kit.safe_moment();
  EXPECT_EQ(copy()->pop_ups, 1);
  EXPECT_TRUE(tmp.exists("cap.txt"));
}

TEST_F(GrabkeepTest, AnUnloadedCopyStaysResidentUntilDosIsIdle) {
  install(kCtrlCEdition, "cap.txt");
  // Unload only marks the copy as unloading, and its hot key is no longer taken.
  EXPECT_EQ(grabkeep("unload").exit_code, 0);
  EXPECT_EQ(teletype.take(), "The screen capture TSR has been UNLOADED.\n\r");
  EXPECT_FALSE(tm.kit.press_hot_key(kCtrlC)) << "unloading: the key is an ordinary Ctrl-C";

  // The unloading copy still counts as installed, so an install is refused.
  EXPECT_EQ(grabkeep("cap.txt").exit_code, 0);
  EXPECT_EQ(teletype.take(), kAlreadyInstalled);
  EXPECT_EQ(grabkeep("disable").exit_code, 0) << "the call reaches nothing";
  EXPECT_EQ(copy()->state, CopyState::kUnloading);

  // Only once DOS is idle does the copy leave, after which an install succeeds again.
  tm.kit.dos_idle();
  EXPECT_EQ(grabkeep("cap.txt").kind, common::EndKind::kResident);
}

TEST(GrabkeepWithoutKit, AnInstallSaysItNeedsTheConsoleHostAndAControlWordFindsNothing) {
  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm;
  TeletypeRecorder teletype{tm.screen};
  // Built without programs, environment or kit, so this machine keeps no residents.
  dos::Machine direct{teletype, tm.console, tm.keyboard, tm.clock};
  struct Case {
    const Edition* edition;
    const char* tail;
    std::uint8_t exit_code;
    std::string bytes;
  };
  const std::string needs_host =
      "Screen capture needs the console host: run GRABKEEP inside dosdeck.\n\r";
  const Case cases[] = {
      // Refused before the notice, and before a file name is asked for.
      {&kAltZeroEdition, "cap.txt", 2, needs_host},
      {&kCtrlCEdition, "cap.txt", 2, needs_host},
      {&kAltZeroEdition, "", 2, needs_host},
      {&kAltZeroEdition, "unload", 0, std::string(kNotInstalled)},
      {&kCtrlCEdition, "P", 0, std::string(kNotInstalled)},
  };
  // The lambda handed to execute captures nothing, so each case's edition reaches it through this
  // static.
  static const Edition* edition = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    edition = c.edition;
    const common::ProgramEnd end =
        common::execute(direct, c.tail, [](common::Run& run) { grabkeep::run(run, *edition); });
    EXPECT_EQ(end.kind, common::EndKind::kNormal);
    EXPECT_EQ(end.exit_code, c.exit_code);
    EXPECT_EQ(teletype.take(), c.bytes);
  }
  // No case created the capture file.
  EXPECT_FALSE(tmp.exists("cap.txt"));
}

}  // namespace
}  // namespace grabkeep
