// Hot keys in terminal bytes: each form a terminal sends for a key press read as its PC key and
// exact shift state, and the watch that takes the active hot keys out of the typed bytes.
#include "screen/hot_key_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace screen {
namespace {

using namespace std::chrono_literals;
using Kind = KeyForm::Kind;
namespace bits = shift_bits;

// Views the literal's bytes as unsigned without copying; the view lives only as long as the string
// it was taken from.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Scan code 11 with Alt. The Recorder prints kAlt as 8 and kCtrl as 4, which is where "<11/8>" and
// "<46/4>" below come from.
constexpr ScanKey kAlt0{11, bits::kAlt};
constexpr ScanKey kCtrlC{46, bits::kCtrl};

// size is how many bytes the form used, so a caller can cut it off and read on. In CSI u the
// second parameter is one plus the modifier bits: 3 is Alt, 4 Shift-Alt, 5 Ctrl and 7 Ctrl-Alt.
// 131 adds the Num Lock bit and still reads as Alt-0, but Super gives kOther because the shift
// state must match exactly. A release event is consumed whole but is no key press.
TEST(HotKeyForms, EachFormReadsAsItsKeyAndExactShiftState) {
  struct Case {
    const char* name;
    std::string_view bytes;
    Kind kind;
    ScanKey key;
    std::size_t size;
  };
  // 0xB0 is '0' with the high bit set and 0xE3 is 'c' with it, the 8-bit meta forms. After a UTF-8
  // lead, 0xB0 is part of a character instead. ESC ESC uses only one byte, so the second ESC
  // starts a new form.
  const Case cases[] = {
      {"ESC 0",
       "\x1b"
       "0",
       Kind::kKey, kAlt0, 2},
      {"8-bit meta 0", "\xB0", Kind::kKey, kAlt0, 1},
      {"CSI u Alt-0", "\x1b[48;3u", Kind::kKey, kAlt0, 7},
      {"CSI u Alt-0 press event", "\x1b[48;3:1u", Kind::kKey, kAlt0, 9},
      {"CSI u Alt-0 release event", "\x1b[48;3:3u", Kind::kOther, {}, 9},
      {"CSI u Alt-0 with Num Lock", "\x1b[48;131u", Kind::kKey, kAlt0, 9},
      {"modifyOtherKeys Alt-0", "\x1b[27;3;48~", Kind::kKey, kAlt0, 10},
      {"Shift-Alt-0 as ESC )", "\x1b)", Kind::kKey, {11, bits::kAlt | bits::kLeftShift}, 2},
      {"CSI u Shift-Alt-0", "\x1b[48;4u", Kind::kKey, {11, bits::kAlt | bits::kLeftShift}, 7},
      {"CSI u Ctrl-Alt-0", "\x1b[48;7u", Kind::kKey, {11, bits::kAlt | bits::kCtrl}, 7},
      {"CSI u Super-Alt-0", "\x1b[48;11u", Kind::kOther, {}, 8},
      {"plain 0", "0", Kind::kKey, {11, 0}, 1},
      {"Ctrl-C byte", "\x03", Kind::kKey, kCtrlC, 1},
      {"CSI u Ctrl-C", "\x1b[99;5u", Kind::kKey, kCtrlC, 7},
      {"CSI u Ctrl-Shift-C", "\x1b[99;6u", Kind::kKey, {46, bits::kCtrl | bits::kLeftShift}, 7},
      {"modifyOtherKeys Ctrl-C", "\x1b[27;5;99~", Kind::kKey, kCtrlC, 10},
      {"Ctrl-Alt-C as ESC ^C", "\x1b\x03", Kind::kKey, {46, bits::kCtrl | bits::kAlt}, 2},
      {"Alt-C as ESC c",
       "\x1b"
       "c",
       Kind::kKey,
       {46, bits::kAlt},
       2},
      {"Ctrl-backslash (Ctrl-Break) is no letter", "\x1c", Kind::kOther, {}, 1},
      {"Enter is no Ctrl-M", "\r", Kind::kOther, {}, 1},
      {"cursor key", "\x1b[A", Kind::kOther, {}, 3},
      {"F1 by SS3", "\x1bOP", Kind::kOther, {}, 3},
      {"a private sequence", "\x1b[?1;2c", Kind::kOther, {}, 7},
      {"ESC ESC: the first is Esc alone",
       "\x1b\x1b"
       "0",
       Kind::kOther,
       {},
       1},
      {"UTF-8 degree sign, whose second byte is B0", "\xC2\xB0", Kind::kOther, {}, 2},
      {"a UTF-8 lead before a plain byte is meta", "\xE3x", Kind::kKey, {46, bits::kAlt}, 1},
      {"a sequence cut by a control byte", "\x1b[4\x03", Kind::kOther, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyForm form = read_key_form(bytes_of(c.bytes));
    EXPECT_EQ(form.kind, c.kind);
    EXPECT_EQ(form.size, c.size);
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(form.key.scan_code, c.key.scan_code);
      EXPECT_EQ(form.key.shift_state, c.key.shift_state);
    }
  }
}

// Each prefix first reads as kIncomplete. When true says no more bytes follow, it is decided: a
// lone UTF-8 lead, or a lead plus an unfinished continuation, becomes meta of that one byte. ESC O
// becomes Alt-O, not the start of an SS3 key.
TEST(HotKeyForms, AnUnfinishedFormWaitsUnlessNoMoreBytesFollow) {
  struct Case {
    const char* name;
    std::string_view bytes;
    Kind alone;  // once the wait has run out
    std::size_t size;
  };
  const Case cases[] = {
      {"ESC", "\x1b", Kind::kOther, 1},
      {"ESC O is Alt-O alone", "\x1bO", Kind::kKey, 2},
      {"half a control sequence", "\x1b[48;3", Kind::kOther, 6},
      {"a UTF-8 lead alone is meta", "\xE3", Kind::kKey, 1},
      {"half a UTF-8 character", "\xE2\x94", Kind::kKey, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_key_form(bytes_of(c.bytes)).kind, Kind::kIncomplete);
    const KeyForm alone = read_key_form(bytes_of(c.bytes), true);
    EXPECT_EQ(alone.kind, c.alone);
    EXPECT_EQ(alone.size, c.size);
  }
}

// A watch of the given hot keys, recording what passes and what is taken, in order; a key
// is taken while `taking` holds.
struct Recorder {
  // The lambdas in watch capture this, so a Recorder must stay where it was built. Members
  // initialize in declaration order, so watch already exists when the constructor body hands it
  // the hot keys.
  explicit Recorder(std::vector<ScanKey> hot) : hot_keys(std::move(hot)) {
    watch.set_hot_keys(hot_keys);
  }
  std::vector<ScanKey> hot_keys;
  bool taking = true;
  std::string events;  // passed bytes as they are, a taken key as "<scan/shift>"
  // take returns taking. The last case of the next test shows that a false return makes the watch
  // pass the key's bytes on unchanged.
  HotKeyWatch watch{{
      .pass = [this](std::span<const std::uint8_t> b) { events.append(b.begin(), b.end()); },
      .take =
          [this](ScanKey key) {
            if (taking) {
              events += std::string("<")
                            .append(std::to_string(key.scan_code))
                            .append("/")
                            .append(std::to_string(key.shift_state))
                            .append(">");
            }
            return taking;
          },
  }};
};

TEST(HotKeyWatch, TakesOnlyActiveHotKeysAndPassesEveryOtherByteInOrder) {
  const auto t0 = std::chrono::steady_clock::time_point{};
  Recorder alt0({kAlt0});
  alt0.watch.typed(bytes_of("ab\x1b"
                            "0cd\xB0\x1b[48;4u\xC2\xB0\x03\x1b[A"),
                   t0);
  // Only the exact Alt-0 forms are taken. Shift-Alt-0, the UTF-8 degree sign, Ctrl-C and a cursor
  // key all pass in order. Nothing is left held, so there is no deadline.
  EXPECT_EQ(alt0.events, "ab<11/8>cd<11/8>\x1b[48;4u\xC2\xB0\x03\x1b[A");
  EXPECT_FALSE(alt0.watch.next_deadline());

  Recorder ctrl_c({kCtrlC});
  ctrl_c.watch.typed(bytes_of("x\x03y\x1b[99;6u\x1c"), t0);
  EXPECT_EQ(ctrl_c.events, "x<46/4>y\x1b[99;6u\x1c");

  // A hot key the kit does not take now passes on as it came.
  ctrl_c.events.clear();
  ctrl_c.taking = false;
  ctrl_c.watch.typed(bytes_of("x\x03y"), t0);
  EXPECT_EQ(ctrl_c.events, "x\x03y");
}

TEST(HotKeyWatch, AFormSplitAcrossReadsIsHeldForItsRestAndReleasedWhenTheWaitRunsOut) {
  const auto t0 = std::chrono::steady_clock::time_point{};
  Recorder r({kAlt0});
  // A trailing ESC may start a form, so it is held with a deadline kFormWait after the time it was
  // typed. It then joins the "0" of the next read into Alt-0.
  r.watch.typed(bytes_of("a\x1b"), t0);
  EXPECT_EQ(r.events, "a");
  ASSERT_TRUE(r.watch.next_deadline());
  EXPECT_EQ(*r.watch.next_deadline(), t0 + HotKeyWatch::kFormWait);
  r.watch.typed(bytes_of("0"), t0 + 10ms);
  EXPECT_EQ(r.events, "a<11/8>");

  r.watch.typed(bytes_of("\x1b[48"), t0 + 20ms);
  // The deadline runs from the read at 20 ms, so this check relies on kFormWait being longer than
  // 10 ms. The held bytes then complete at 40 ms.
  r.watch.on_time(t0 + 30ms);
  EXPECT_EQ(r.events, "a<11/8>") << "before the wait has run out";
  r.watch.typed(bytes_of(";3u"), t0 + 40ms);
  EXPECT_EQ(r.events, "a<11/8><11/8>");

  r.watch.typed(bytes_of("\x1b"), t0 + 50ms);
  // Past the deadline the ESC goes to pass as the Esc key, not to take.
  r.watch.on_time(t0 + 50ms + HotKeyWatch::kFormWait);
  EXPECT_EQ(r.events, "a<11/8><11/8>\x1b") << "a lone ESC is the Esc key";
  EXPECT_FALSE(r.watch.next_deadline());
}

TEST(HotKeyWatch, WhileNotWatchingEveryBytePassesAtOnce) {
  const auto t0 = std::chrono::steady_clock::time_point{};
  Recorder r({kAlt0});
  // An empty hot key set turns watching off. Nothing is held, so a trailing ESC passes at once and
  // no deadline is set.
  r.watch.set_hot_keys({});
  r.watch.typed(bytes_of("\x1b"
                         "0\x1b"),
                t0);
  EXPECT_EQ(r.events,
            "\x1b"
            "0\x1b");
  EXPECT_FALSE(r.watch.next_deadline());

  // Held bytes go on when watching stops.
  r.events.clear();
  r.watch.set_hot_keys({kAlt0});
  r.watch.typed(bytes_of("\x1b"), t0);
  // The held ESC is released as it came and is not joined with the following "0", even though
  // Alt-0 was a hot key when the ESC arrived.
  r.watch.set_hot_keys({});
  r.watch.typed(bytes_of("0"), t0 + 1ms);
  EXPECT_EQ(r.events,
            "\x1b"
            "0");
}

}  // namespace
}  // namespace screen
