// Screen files made from texts and run as .COM programs on the in-process machine: what the
// file holds, and what running it writes to standard output, to the screen and into a file
// standard output was redirected to. Each run goes both through the native display loop and
// instruction by instruction, which must agree byte for byte.
#include "common/screen_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "com/com_program.h"
#include "host/host_console.h"
#include "host/terminal.h"
#include "host/terminal_video.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using com::ComOptions;
using dos::DosResult;
using testkit::TempFolder;
using testkit::TestMachine;

// The header as a std::string, so an expected file can be built by concatenation: header, the text
// up to its first end mark, then one end mark.
const std::string kHeader(kScreenFileHeader.begin(), kScreenFileHeader.end());

// Views the string's chars as unsigned bytes without copying; the span is valid only while the
// string it was made from is.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Both display paths get the same empty environment, so the two runs a test compares differ only
// in native_display_loop.
ComOptions options_for(bool native_loop) {
  ComOptions options;
  options.environment = std::vector<std::string>{};
  options.native_display_loop = native_loop;
  return options;
}

// Every byte but the end mark, control characters and the box characters among them.
std::string all_bytes_but_the_end_mark() {
  // Yields 255 bytes in ascending order. Since make_screen_file cuts a text at its first end mark,
  // leaving that byte out is what lets every other byte reach the output.
  std::string text;
  for (int b = 0; b < 256; ++b) {
    if (b != kEndMark) text += static_cast<char>(b);
  }
  return text;
}

// A text of exactly `size` bytes: box-drawn lines ending in CR LF.
std::string text_of_size(std::size_t size) {
  // The line is 51 bytes, so with a size of 5000 the text is 98 whole lines plus the first two
  // bytes of the next, and it need not end in CR LF.
  const std::string line =
      "\xBA Line of a listing  \xB3 with \xB1\xCC\xCD\xB5 box characters \xBA\r\n";
  std::string text;
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

struct Shown {
  std::uint16_t exit_word;
  std::string output;
};

// A fresh TestMachine per call, so one run's console bytes never mix with another's.
Shown show(std::string_view file, bool native_loop, std::string_view tail = {}) {
  TestMachine tm;
  const DosResult<std::uint16_t> word = com::run_com_image(
      tm.machine, bytes_of(file), "C:\\DOCS.COM", tail, options_for(native_loop));
  EXPECT_TRUE(word.ok());
  // A failed run gives 0xDEAD, so the exit-word check fails as well instead of passing on a
  // default of zero.
  return {word.ok() ? *word : std::uint16_t{0xDEAD}, tm.console.bytes()};
}

TEST(ScreenFile, IsTheHeaderTheTextUpToItsFirstEndMarkAndOneEndMark) {
  struct Case {
    const char* name;
    std::string text;
    std::string carried;
  };
  const Case cases[] = {
      {"an empty text", "", ""},
      {"a plain text", "DOCS\r\n", "DOCS\r\n"},
      {"a text ending with the end mark", "DOCS\r\n\x1A", "DOCS\r\n"},
      {"a text with the end mark inside",
       "before\x1A"
       "after\x1A",
       "before"},
      {"a text starting with the end mark",
       "\x1A"
       "after",
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Exactly one end mark follows the carried text, whether the text had none, one or several.
    EXPECT_EQ(make_screen_file(k.text), kHeader + k.carried + "\x1A");
  }
  // The header reads as one line of text with no end mark in it.
  EXPECT_EQ(kHeader.find_first_of(std::string("\0\n\r\x1A", 4)), kHeader.size() - 2);
}

TEST(ScreenFile, RunningItWritesALineFeedAndTheTextByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string output;
  };
  const std::string every_byte = all_bytes_but_the_end_mark();
  // Each output starts with the LF the program writes before the text; an empty text writes only
  // that LF.
  const Case cases[] = {
      {"an empty text: a single LF", "", "\n"},
      {"box characters", "\xB1\xCC\xCD\xB5\r\n\xC9\xCD\xBB", "\n\xB1\xCC\xCD\xB5\r\n\xC9\xCD\xBB"},
      {"control characters and every other byte", every_byte, "\n" + every_byte},
      {"a text cut at its end mark", "shown\x1Anot shown", "\nshown"},
  };
  for (const Case& k : cases) {
    for (bool native : {true, false}) {
      SCOPED_TRACE(std::string(k.name) +
                   (native ? ", native loop" : ", instruction by instruction"));
      const Shown shown = show(make_screen_file(k.text), native);
      EXPECT_EQ(shown.exit_word, 0);
      EXPECT_EQ(shown.output, k.output);
    }
  }
}

TEST(ScreenFile, TheLargestTextMakesTheLargestFileAndItRunsFromDisk) {
  const std::string text = text_of_size(kMaxScreenText);
  const std::string file = make_screen_file(text);
  // The size is the header plus kMaxScreenText bytes plus one end mark, since the repeated line
  // holds no end mark.
  ASSERT_EQ(file.size(), 63'925u);
  TempFolder folder;
  folder.write("DOCS.COM", file);
  for (bool native : {true, false}) {
    SCOPED_TRACE(native ? "native loop" : "instruction by instruction");
    TestMachine tm;
    // The command tail is ignored by the program: the expected output is the same LF and text.
    const DosResult<std::uint16_t> word = com::run_com_program(
        tm.machine, folder / "DOCS.COM", " any parameters", options_for(native));
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(*word, 0);
    // Comparing with == and printing only the size keeps a mismatch of about 64K bytes out of the
    // failure message.
    EXPECT_TRUE(tm.console.bytes() == "\n" + text) << "output of " << tm.console.bytes().size();
  }
}

TEST(ScreenFile, OnTheScreenTheConsoleDriverShowsTheGlyphs) {
  TestMachine tm;
  const std::string file = make_screen_file(
      "\xC9\xCD\xCD\xBB\r\n\xBA"
      "ok\xBA\r\n\xC8\xCD\xCD\xBC");
  ASSERT_TRUE(
      com::run_com_image(tm.machine, bytes_of(file), "C:\\BOX.COM", {}, options_for(true))
          .ok());
  const std::vector<std::string> rows = tm.rows();
  // The leading LF leaves row 0 blank, so the box starts on row 1; the trailing space checks that
  // the cell after the box stays empty.
  const std::string_view shown[] = {" ", "╔══╗ ", "║ok║ ", "╚══╝ "};
  for (std::size_t row = 0; row < std::size(shown); ++row) {
    EXPECT_EQ(rows[row].substr(0, shown[row].size()), shown[row]) << "row " << row;
  }
}

// Standard output pointed at a file, as "DOCS > LISTING.TXT" leaves it.
TEST(ScreenFile, RedirectedIntoAFileItWritesTheLineFeedAndTheTextOnly) {
  // Form feed, bell and tab end the text: a file must receive them as plain bytes.
  const std::string text = text_of_size(5000) + "\f\a\t";
  for (bool native : {true, false}) {
    SCOPED_TRACE(native ? "native loop" : "instruction by instruction");
    std::FILE* listing = std::tmpfile();
    ASSERT_NE(listing, nullptr);
    {
      host::Terminal no_terminal(-1);
      host::TerminalVideo video(no_terminal);
      host::HostConsole console(no_terminal, video, fileno(listing));
      testkit::FakeClock clock;
      testkit::ScriptedKeyboard keyboard(clock);
      dos::Machine machine{video, console, keyboard, clock};
      const std::string file = make_screen_file(text);
      const DosResult<std::uint16_t> word =
          com::run_com_image(machine, bytes_of(file), "C:\\DOCS.COM", {}, options_for(native));
      ASSERT_TRUE(word.ok());
      EXPECT_EQ(*word, 0);
    }
    std::string written;
    std::rewind(listing);
    // fgetc returns an int, so a 0xFF byte in the listing is not mistaken for EOF.
    for (int c; (c = std::fgetc(listing)) != EOF;) written += static_cast<char>(c);
    std::fclose(listing);
    EXPECT_TRUE(written == "\n" + text) << "wrote " << written.size() << " bytes";
  }
}

}  // namespace
}  // namespace common
