// Staying resident and the control calls, over the in-process kit and over a machine that keeps
// nothing resident.
#include "common/resident.h"

#include <gtest/gtest.h>

#include "common/screen.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using Copy = testkit::InProcessKit::Copy;
using CopyState = testkit::InProcessKit::CopyState;

// Scan code 11 with kShiftAlt. The shift state must match exactly for a pop-up.
constexpr HotKey kAlt0{11, kShiftAlt};
// Stored blank-padded to eight characters, as the first test shows with "ringer  ".
constexpr ResidentIdentification kId = "ringer";

// A resident program whose pop-up rings the bell through its own run.
void ringer(Run& run) {
  // The pop-up runs on a Run of its own, named copy, not on the installing run.
  const InstallAnswer answer = stay_resident(run, {kId, kAlt0, [](Run& copy) {
                                                     print_text(copy, "\x07");
                                                   }});
  // On a successful install the run ends resident with exit code 0 and this line is not reached. A
  // refusal exits with 2, and a machine without a kit exits with 9.
  exit_with_code(run, answer == InstallAnswer::kNoKit ? "9" : "2");
}

TEST(Resident, AnInstalledCopyOutlivesItsRunAndPopsUpOnItsExactHotKey) {
  testkit::TestMachine tm;
  const ProgramEnd end = execute(tm.machine, "", ringer);
  EXPECT_EQ(end.kind, EndKind::kResident);
  EXPECT_EQ(end.exit_code, 0);
  const Copy* copy = tm.kit.copy(kId);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, dos::kPopUpOnHotKeyOnly);
  EXPECT_EQ(copy->id.view(), "ringer  ");

  // An extra shift key or another shift state does not match, and the key is not taken.
  EXPECT_FALSE(tm.kit.press_hot_key({11, kShiftAlt | dos::shift::kLeftShift}));
  EXPECT_FALSE(tm.kit.press_hot_key({11, kShiftCtrl}));
  EXPECT_EQ(tm.screen.bell_count(), 0);
  EXPECT_TRUE(tm.kit.press_hot_key(kAlt0));
  EXPECT_EQ(tm.screen.bell_count(), 1);

  // Keys pressed before the safe moment give one pop-up.
  EXPECT_TRUE(tm.kit.press_key(kAlt0));
  // Both presses are taken, but the pending pop-up is not queued twice, so the safe moment rings
  // only once more.
  EXPECT_TRUE(tm.kit.press_key(kAlt0));
  tm.kit.safe_moment();
  EXPECT_EQ(tm.screen.bell_count(), 2);
}

TEST(Resident, TheKitRefusesAnInstallOverTheSameIdentificationOrScanCode) {
  struct Case {
    const char* name;
    ResidentIdentification held_id;
    HotKey held_key;
    std::uint8_t exit_code;
  };
  const Case cases[] = {
      {"the same identification", kId, {30, kShiftCtrl}, 2},
      {"the scan code under another shift state", "other", {11, kShiftCtrl}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestMachine tm;
    // The kit already holds a copy with this identification or scan code before ringer runs.
    tm.kit.hold_hot_key(c.held_id, c.held_key);
    const ProgramEnd end = execute(tm.machine, "", ringer);
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(end.exit_code, c.exit_code);
    // Only the case that holds kId itself leaves a copy under kId, and that copy is the held one.
    EXPECT_EQ(tm.kit.copy(kId) != nullptr, c.held_id == kId) << "nothing new stays resident";
  }

  testkit::TestMachine none;
  // A machine built from the same parts but without a kit.
  dos::Machine bare{none.screen, none.console, none.keyboard, none.clock};
  EXPECT_EQ(execute(bare, "", ringer).exit_code, 9) << "a machine without a kit";
  common::Run run{bare};
  EXPECT_FALSE(resident_number(run, kId));
}

TEST(Resident, ControlCallsReachOnlyTheCopyOfTheirNumber) {
  testkit::TestMachine tm;
  ASSERT_EQ(execute(tm.machine, "", ringer).kind, EndKind::kResident);
  common::Run run{tm.machine};
  const std::optional<ResidentNumber> number = resident_number(run, kId);
  ASSERT_TRUE(number);
  // A second resident with its own number, so calls to it can be checked not to touch ringer's
  // copy.
  const ResidentNumber other = tm.kit.hold_hot_key("other", {46, kShiftCtrl});

  call_resident(run, ResidentCall::kDisable, other);
  EXPECT_EQ(tm.kit.copy(kId)->state, CopyState::kEnabled);
  call_resident(run, ResidentCall::kDisable, *number);
  EXPECT_EQ(tm.kit.copy(kId)->state, CopyState::kDisabled);
  EXPECT_FALSE(tm.kit.press_hot_key(kAlt0)) << "a disabled copy's key reaches the foreground";

  // A pop-up request made while the copy is disabled does not ring at the safe moment. It is kept
  // until the copy is enabled, and then it rings once over the next two safe moments.
  call_resident(run, ResidentCall::kPopUp, *number);
  tm.kit.safe_moment();
  EXPECT_EQ(tm.screen.bell_count(), 0) << "a request waits for ENABLE";
  call_resident(run, ResidentCall::kEnable, *number);
  tm.kit.safe_moment();
  tm.kit.safe_moment();
  EXPECT_EQ(tm.screen.bell_count(), 1);

  // Release only marks the copy as unloading. It keeps its number until dos_idle, an enable cannot
  // bring it back, and its hot key no longer pops up.
  call_resident(run, ResidentCall::kRelease, *number);
  EXPECT_EQ(resident_number(run, kId), number) << "still resident until DOS is idle";
  call_resident(run, ResidentCall::kEnable, *number);
  EXPECT_EQ(tm.kit.copy(kId)->state, CopyState::kUnloading);
  EXPECT_FALSE(tm.kit.press_hot_key(kAlt0));
  tm.kit.dos_idle();
  EXPECT_FALSE(resident_number(run, kId));
  // Unloading removes only the released copy.
  EXPECT_NE(tm.kit.copy("other"), nullptr);
}

}  // namespace
}  // namespace common
