// The console host's resident kit as rules: installs and their refusals, the control calls by
// number, hot keys by exact shift state, one pop-up at a time, the bounds, and unloading.
#include "console/resident_copies.h"

#include <gtest/gtest.h>

#include <string_view>

namespace console {
namespace {

using namespace std::chrono_literals;
using Answer = ResidentCopies::InstallAnswer;
using Key = ResidentCopies::KeyAnswer;
using State = ResidentCopies::State;
namespace bits = screen::shift_bits;

constexpr screen::ScanKey kAlt0{11, bits::kAlt};
constexpr screen::ScanKey kCtrlC{46, bits::kCtrl};
const ResidentCopies::Clock::time_point t0{};

ResidentCopies::Identification id(std::string_view name) {
  ResidentCopies::Identification out;
  out.fill(' ');
  name.copy(out.data(), out.size());
  return out;
}

// Cases run in order on one shared kit, so each answer also depends on the installs of the earlier
// cases.
TEST(ResidentCopies, InstallsAreRefusedOverAnIdentificationAScanCodeOrAFullTable) {
  ResidentCopies kit;
  // The first install holds identification "grabkeep" and scan 11 with exactly Alt. The cases
  // below are refused against this copy until one of them installs.
  ASSERT_EQ(kit.install(1, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
  struct Case {
    const char* name;
    std::string_view id;
    screen::ScanKey key;
    Answer answer;
  };
  // The second case shows that a scan code is claimed whatever the shift state: 11 under Ctrl is
  // refused while 11 is held under Alt. Only the third case installs, which leaves two copies.
  const Case cases[] = {
      {"the same identification, another key", "grabkeep", kCtrlC, Answer::kAlreadyResident},
      {"the scan code under another shift state", "other", {11, bits::kCtrl}, Answer::kHotKeyTaken},
      {"another identification and key", "other", kCtrlC, Answer::kInstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit.install(2, id(c.id), c.key, 0x10), c.answer);
  }
  // hot_key_taken looks only at the scan code, which matches the refusal above.
  EXPECT_TRUE(kit.hot_key_taken(11));
  EXPECT_FALSE(kit.hot_key_taken(12));
  // Each copy found gets a number, and two copies get different numbers. A shorter name is padded
  // with blanks, so "grabkee" finds nothing.
  const auto first = kit.installation_check(id("grabkeep"));
  const auto second = kit.installation_check(id("other"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(kit.installation_check(id("grabkee")));

  // Fills the table with copies "n20", "n21" and so on, each on scan codes counting up from 20
  // with no shift bits, until size reaches kMaxCopies. With two copies already in, it adds
  // kMaxCopies minus two.
  for (std::uint8_t scan = 20; kit.size() < ResidentCopies::kMaxCopies; ++scan) {
    ASSERT_EQ(kit.install(3, id(std::string("n").append(std::to_string(scan))), {scan, 0}, 0x10),
              Answer::kInstalled);
  }
  // A fresh identification and key still get kFull once the table holds kMaxCopies.
  EXPECT_EQ(kit.install(3, id("one more"), {60, 0}, 0x10), Answer::kFull);
}

TEST(ResidentCopies, ControlCallsSetTheStateOfTheCopyOfTheirNumberOnly) {
  struct Case {
    const char* calls;  // d disable, e enable, u release, x disable with a wrong number
    State state;
    Key key;
  };
  // Each case starts a fresh kit with one enabled copy. "de" ends enabled and taking the key
  // again. "ue" shows that enable does not bring back a released copy. "x" shows that a call with
  // another number leaves the copy alone.
  const Case cases[] = {
      {"", State::kEnabled, Key::kTaken},      {"d", State::kDisabled, Key::kPassed},
      {"dd", State::kDisabled, Key::kPassed},  {"de", State::kEnabled, Key::kTaken},
      {"x", State::kEnabled, Key::kTaken},     {"u", State::kUnloading, Key::kPassed},
      {"ue", State::kUnloading, Key::kPassed}, {"du", State::kUnloading, Key::kPassed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    ResidentCopies kit;
    ASSERT_EQ(kit.install(1, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
    const ResidentCopies::Number n = *kit.installation_check(id("grabkeep"));
    for (const char* call = c.calls; *call != 0; ++call) {
      switch (*call) {
        case 'd':
          kit.disable(n);
          break;
        case 'e':
          kit.enable(n, t0);
          break;
        case 'u':
          kit.release(n);
          break;
        case 'x':
          // Only one copy is installed, so n + 1 names no copy.
          kit.disable(static_cast<ResidentCopies::Number>(n + 1));
          break;
      }
    }
    // A copy stays findable by identification even while unloading, so copy() can be dereferenced
    // in every case.
    EXPECT_EQ(kit.copy(id("grabkeep"))->state, c.state);
    EXPECT_EQ(kit.key_pressed(kAlt0, t0), c.key);
    // Only an enabled copy lists its hot key. Disabled and unloading copies list none.
    EXPECT_EQ(kit.hot_keys().size(), c.state == State::kEnabled ? 1U : 0U);
  }
}

TEST(ResidentCopies, HotKeysByExactShiftStateAndOnePopUpAtATime) {
  ResidentCopies kit;
  ASSERT_EQ(kit.install(7, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
  // A hot key matches only on the exact shift state. Alt with Left Shift, or Alt with Ctrl, is not
  // kAlt0, so the press passes.
  EXPECT_EQ(kit.key_pressed({11, bits::kAlt | bits::kLeftShift}, t0), Key::kPassed);
  EXPECT_EQ(kit.key_pressed({11, bits::kAlt | bits::kCtrl}, t0), Key::kPassed);
  // Nothing has been requested yet, so no pop-up starts.
  EXPECT_FALSE(kit.start_pop_up(t0));

  // Presses before the pop-up starts give one pop-up.
  EXPECT_EQ(kit.key_pressed(kAlt0, t0), Key::kTaken);
  // The second press falls before the start and joins the pending request rather than adding one.
  // After the start, nothing is due.
  EXPECT_EQ(kit.key_pressed(kAlt0, t0 + 1ms), Key::kTaken);
  const auto pop_up = kit.start_pop_up(t0 + 2ms);
  ASSERT_TRUE(pop_up);
  // owner is the value passed to install, here 7.
  EXPECT_EQ(pop_up->owner, 7U);
  EXPECT_FALSE(kit.pop_up_due());

  // While it runs the hot key is an ordinary key, and nothing else starts.
  EXPECT_EQ(kit.key_pressed(kAlt0, t0 + 3ms), Key::kPassed);
  // A request made while the pop-up runs is kept but does not start until the running one ends.
  kit.request_pop_up(pop_up->number, t0 + 3ms);
  EXPECT_FALSE(kit.start_pop_up(t0 + 4ms));
  // No copy has owner 99, so its end call leaves the pop-up running.
  kit.pop_up_ended(99);
  EXPECT_TRUE(kit.running()) << "only its own copy ends a pop-up";
  kit.pop_up_ended(7);
  EXPECT_TRUE(kit.start_pop_up(t0 + 5ms)) << "the request made meanwhile";
  // Once the second pop-up ends, no request is left to start.
  kit.pop_up_ended(7);
  EXPECT_FALSE(kit.start_pop_up(t0 + 6ms));
}

TEST(ResidentCopies, ACtrlCDuringAPopUpIsDroppedNotPassedToTheFrozenProgram) {
  ResidentCopies kit;
  ASSERT_EQ(kit.install(1, id("grabkeep"), kCtrlC, 0x10), Answer::kInstalled);
  EXPECT_EQ(kit.key_pressed(kCtrlC, t0), Key::kTaken);
  ASSERT_TRUE(kit.start_pop_up(t0));
  // While a pop-up runs, a press of its Ctrl-C hot key is neither taken nor passed. The answer is
  // kDropped.
  EXPECT_EQ(kit.key_pressed(kCtrlC, t0), Key::kDropped);
}

TEST(ResidentCopies, APopUpRequestedWhileDisabledWaitsForEnableThenRunsOnce) {
  ResidentCopies kit;
  ASSERT_EQ(kit.install(1, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
  const ResidentCopies::Number n = *kit.installation_check(id("grabkeep"));
  kit.disable(n);
  kit.request_pop_up(n, t0);
  EXPECT_FALSE(kit.start_pop_up(t0));
  // A disabled copy's request has no deadline. So even at 10s nothing is dropped and next_deadline
  // is empty.
  EXPECT_EQ(kit.drop_overdue(t0 + 10s), 0) << "a disabled copy's request is not due";
  EXPECT_FALSE(kit.next_deadline());
  // Enabling at 10s lets the waiting request start. After it ends, it does not start again.
  kit.enable(n, t0 + 10s);
  ASSERT_TRUE(kit.start_pop_up(t0 + 10s));
  kit.pop_up_ended(1);
  EXPECT_FALSE(kit.start_pop_up(t0 + 11s));
}

TEST(ResidentCopies, PopUpsThatOverrunTheirBoundAreDropped) {
  ResidentCopies kit;
  ASSERT_EQ(kit.install(1, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
  EXPECT_EQ(kit.key_pressed(kAlt0, t0), Key::kTaken);
  // A pending pop-up's deadline is the press time plus kStartBound.
  EXPECT_EQ(kit.next_deadline(), t0 + ResidentCopies::kStartBound);
  // One millisecond before the bound nothing is dropped, and at exactly the bound the request
  // goes. A deadline counts as overdue from the instant it is reached.
  EXPECT_EQ(kit.drop_overdue(t0 + ResidentCopies::kStartBound - 1ms), 0);
  EXPECT_EQ(kit.drop_overdue(t0 + ResidentCopies::kStartBound), 1);
  EXPECT_FALSE(kit.start_pop_up(t0 + 2s)) << "the dropped pop-up does not come back";

  EXPECT_EQ(kit.key_pressed(kAlt0, t0 + 2s), Key::kTaken);
  ASSERT_TRUE(kit.start_pop_up(t0 + 2s));
  // Once it starts, the deadline becomes the start time plus kRunBound. Reaching it ends the
  // running pop-up.
  EXPECT_EQ(kit.next_deadline(), t0 + 2s + ResidentCopies::kRunBound);
  EXPECT_EQ(kit.drop_overdue(t0 + 2s + ResidentCopies::kRunBound), 1);
  EXPECT_FALSE(kit.running()) << "the foreground program goes on";
  // With nothing running after the drop, the hot key is taken again.
  EXPECT_EQ(kit.key_pressed(kAlt0, t0 + 9s), Key::kTaken);
}

TEST(ResidentCopies, AnUnloadingCopyIsFoundUntilDosIsIdleAndAGoneOneIsForgotten) {
  ResidentCopies kit;
  ASSERT_EQ(kit.install(1, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);
  ASSERT_EQ(kit.install(2, id("other"), kCtrlC, 0x10), Answer::kInstalled);
  const ResidentCopies::Number n = *kit.installation_check(id("grabkeep"));
  EXPECT_EQ(kit.key_pressed(kAlt0, t0), Key::kTaken);
  // release sets the copy unloading and cancels its pending pop-up. installation_check still
  // returns the same number, and a reinstall under the identification is refused.
  kit.release(n);
  EXPECT_FALSE(kit.pop_up_due()) << "its pending pop-up goes with it";
  EXPECT_EQ(kit.installation_check(id("grabkeep")), n);
  EXPECT_EQ(kit.install(3, id("grabkeep"), kAlt0, 0x10), Answer::kAlreadyResident);

  // dos_idle returns the owners of unloading copies and forgets those copies. That frees
  // "grabkeep" for owner 3.
  EXPECT_EQ(kit.dos_idle(), std::vector<ResidentCopies::Owner>{1});
  EXPECT_FALSE(kit.installation_check(id("grabkeep")));
  EXPECT_EQ(kit.install(3, id("grabkeep"), kAlt0, 0x10), Answer::kInstalled);

  // A copy killed in its pop-up: forgotten, the pop-up over, its key the foreground's again.
  EXPECT_EQ(kit.key_pressed(kCtrlC, t0), Key::kTaken);
  ASSERT_TRUE(kit.start_pop_up(t0));
  // owner_gone ends the pop-up its copy was running and removes the copy, which frees scan 46.
  kit.owner_gone(2);
  EXPECT_FALSE(kit.running());
  EXPECT_FALSE(kit.installation_check(id("other")));
  EXPECT_EQ(kit.key_pressed(kCtrlC, t0), Key::kPassed);
  EXPECT_FALSE(kit.hot_key_taken(46));
}

}  // namespace
}  // namespace console
