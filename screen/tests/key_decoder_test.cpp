// KeyDecoder: what a terminal sends for a key press, and the DOS key code that comes out.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace screen {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<KeyEvent> drain(KeyDecoder& decoder) {
  std::vector<KeyEvent> out;
  while (auto e = decoder.next_event()) out.push_back(*e);
  return out;
}

// Feeds the bytes, then lets the wait run out, as the keyboard does after a pause in typing.
std::vector<KeyEvent> decode(std::string_view input) {
  KeyDecoder decoder;
  decoder.feed(bytes_of(input));
  decoder.timeout();
  return drain(decoder);
}

std::vector<KeyEvent> keys_of(std::initializer_list<KeyCode> codes) {
  std::vector<KeyEvent> out;
  for (KeyCode c : codes) out.push_back(KeyEvent::key(c));
  return out;
}

struct Case {
  std::string_view input;
  std::vector<KeyEvent> expected;
};

TEST(KeyDecoder, SequencesGiveTheirPcKeys) {
  const Case cases[] = {
      // Cursor keys in both the normal and the application form.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", keys_of({0x4800, 0x5000, 0x4D00, 0x4B00})},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", keys_of({0x4800, 0x5000, 0x4D00, 0x4B00})},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", keys_of({0x4700, 0x4F00, 0x4700, 0x4F00})},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", keys_of({0x4700, 0x4700, 0x4F00, 0x4F00})},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", keys_of({0x5200, 0x5300, 0x4900, 0x5100})},
      {"\x1b[Z", keys_of({0x0F00})},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", keys_of({0x3B00, 0x3C00, 0x3D00, 0x3E00})},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", keys_of({0x3B00, 0x3C00, 0x3D00, 0x3E00})},
      {"\x1b[15~\x1b[17~\x1b[18~", keys_of({0x3F00, 0x4000, 0x4100})},
      {"\x1b[19~\x1b[20~\x1b[21~", keys_of({0x4200, 0x4300, 0x4400})},
      {"\x1b[[A\x1b[[E", keys_of({0x3B00, 0x3F00})},  // the Linux console's F1 and F5
      // Modifiers: the PC's own code where it has one, the plain key where it has none.
      {"\x1b[1;5C\x1b[1;5D\x1b[1;5H\x1b[1;5F", keys_of({0x7400, 0x7300, 0x7700, 0x7500})},
      {"\x1b[5;5~\x1b[6;5~", keys_of({0x8400, 0x7600})},
      {"\x1b[1;2P\x1b[15;5~\x1b[21;3~", keys_of({0x5400, 0x6200, 0x7100})},
      {"\x1b[1;3A\x1b[1;2B\x1b[2;5~", keys_of({0x4800, 0x5000, 0x5200})},
      {"\x1bO5C\x1b[11^", keys_of({0x7400, 0x5E00})},
      // Alt is ESC in front of the key.
      {"\x1b"
       "a\x1b"
       "A\x1bz\x1bm",
       keys_of({0x1E00, 0x1E00, 0x2C00, 0x3200})},
      {"\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       keys_of({0x7800, 0x8000, 0x8100})},
      {"\x1b-\x1b=", keys_of({0x8200, 0x8300})},
      // Plain bytes.
      {"aZ9 ~", keys_of({'a', 'Z', '9', ' ', '~'})},
      {"\r", keys_of({0x0D})},
      {"\n", keys_of({0x0D})},
      {"\r\n\r", keys_of({0x0D, 0x0D})},
      {"\n\n", keys_of({0x0D, 0x0D})},
      {"\x7f\x08\t", keys_of({0x08, 0x08, 0x09})},
      {std::string_view("\x01\x1a\x00", 3), keys_of({0x01, 0x1A, 0x0300})},
      {"\x03", {KeyEvent::break_key()}},
      // Unknown sequences vanish whole, including their letters and digits.
      {"\x1b[99~x", keys_of({'x'})},
      {"\x1b[200~y", keys_of({'y'})},
      {"\x1b[<0;12;5Mz", keys_of({'z'})},
      {"\x1b[?1;2cq", keys_of({'q'})},
      {"\x1bOXw", keys_of({'w'})},
      {"\x1b!k", keys_of({'k'})},
      {"\x1b[99;99999999999999;5;7~v", keys_of({'v'})},
      // A sequence cut off by another key: the sequence is dropped, the key kept.
      {"\x1b[1\r", keys_of({0x0D})},
      {"\x1b[1\x1b[A", keys_of({0x4800})},
      {"\x1b\x1b[B", keys_of({0x1B, 0x5000})},
      {"\x1b\r", keys_of({0x1B, 0x0D})},
      {"\x1b\x03", {KeyEvent::key(0x1B), KeyEvent::break_key()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(decode(c.input), c.expected);
  }
}

TEST(KeyDecoder, EscAloneNeedsTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  EXPECT_TRUE(decoder.in_sequence());
  EXPECT_FALSE(decoder.has_event());
  decoder.timeout();
  EXPECT_FALSE(decoder.in_sequence());
  EXPECT_EQ(drain(decoder), keys_of({0x1B}));

  // ESC O and silence is Alt-O, not the start of a function key.
  decoder.feed(bytes_of("\x1bO"));
  decoder.timeout();
  EXPECT_EQ(drain(decoder), keys_of({0x1800}));

  // An unfinished CSI is dropped, and the decoder is ready for the next key.
  decoder.feed(bytes_of("\x1b[1;"));
  decoder.timeout();
  decoder.feed('b');
  EXPECT_EQ(drain(decoder), keys_of({'b'}));
}

TEST(KeyDecoder, SequenceSplitAcrossFeeds) {
  // Without a timeout in between, the parts are one key however the reads cut them.
  const std::string_view f5 = "\x1b[15~";
  for (std::size_t cut = 1; cut < f5.size(); ++cut) {
    SCOPED_TRACE(cut);
    KeyDecoder decoder;
    decoder.feed(bytes_of(f5.substr(0, cut)));
    EXPECT_FALSE(decoder.has_event());
    EXPECT_TRUE(decoder.in_sequence());
    decoder.feed(bytes_of(f5.substr(cut)));
    EXPECT_FALSE(decoder.in_sequence());
    EXPECT_EQ(drain(decoder), keys_of({0x3F00}));
  }
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", keys_of({0x82})},                        // e acute
      {"\xe2\x94\x80\xe2\x95\x94", keys_of({0xC4, 0xC9})},  // box drawing
      {"\xe2\x98\xba", keys_of({0x01})},                    // the smiling face of byte 01h
      {"\xc2\xa0", keys_of({0xFF})},                        // no-break space
      {"\xe2\x82\xac!", keys_of({'!'})},                    // the euro sign has no byte: no key
      {"\xf0\x9f\x98\x80.", keys_of({'.'})},                // nor has an emoji
      // Bytes that are no UTF-8 come through as they are.
      {"\x82\xff\xc0\xaf", keys_of({0x82, 0xFF, 0xC0, 0xAF})},
      {"\xc3x", keys_of({0xC3, 'x'})},
      {"\xe0\x80\x80", keys_of({0xE0, 0x80, 0x80})},  // overlong
      {"\xed\xa0\x80", keys_of({0xED, 0xA0, 0x80})},  // a surrogate
      {"\xe2\x94", keys_of({0xE2, 0x94})},            // cut short by the timeout
      {"\xe2\x94\x1b[A", keys_of({0xE2, 0x94, 0x4800})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(decode(c.input), c.expected);
  }
}

TEST(KeyDecoder, BreakKeepsItsPlaceAmongKeys) {
  KeyDecoder decoder;
  decoder.feed(
      bytes_of("a\x03"
               "b"));
  EXPECT_EQ(drain(decoder),
            (std::vector<KeyEvent>{KeyEvent::key('a'), KeyEvent::break_key(), KeyEvent::key('b')}));
}

}  // namespace
}  // namespace screen

namespace screen {
namespace {

TEST(BiosKeys, ReadBackAsTheKeysADosProgramReads) {
  struct BiosCase {
    std::uint16_t bios;
    std::optional<KeyCode> key;
  };
  const BiosCase cases[] = {
      {0x1E61, 'a'},          {0x1C0D, keys::kEnter}, {0x4B00, keys::kLeft},
      {0x4BE0, keys::kLeft},  {0x00E0, 0xE0},         {0x0F00, keys::kShiftTab},
      {kBiosCtrlC, std::nullopt}, {0x0000, std::nullopt},
  };
  for (const BiosCase& c : cases) {
    SCOPED_TRACE(c.bios);
    EXPECT_EQ(key_from_bios(c.bios), c.key);
  }
  for (KeyCode key : {KeyCode{'a'}, KeyCode{'Z'}, keys::kEsc, keys::kF10, keys::kAlt0, KeyCode{0xE0}}) {
    EXPECT_EQ(key_from_bios(bios_key_code(key)), key);
  }
}

}  // namespace
}  // namespace screen
