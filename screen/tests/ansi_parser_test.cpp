// The escape parser alone: bytes in, a log of events out. Each case reads as the input and
// the events it must give, so a wrong turn in the transition table shows as a wrong log.
#include "screen/ansi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace screen {
namespace {

using namespace std::literals;

// Logs print as the byte, execute as <XX>, and a dispatch as {p;p;...}F with -1 for missing.
class Recorder final : public AnsiHandler {
 public:
  // Every event in order; `events` counts the handler calls, since the log's length alone does not
  // tell one event from several.
  std::string log;
  int events = 0;

  void print(std::uint8_t ch) override {
    log += static_cast<char>(ch);
    ++events;
  }
  void execute(std::uint8_t control) override {
    // Two upper-case hex digits, so ESC logs as <1B> and NUL as <00>.
    static constexpr char kHex[] = "0123456789ABCDEF";
    log += '<';
    log += kHex[control >> 4];
    log += kHex[control & 0x0F];
    log += '>';
    ++events;
  }
  void csi_dispatch(std::span<const int> params, std::uint8_t final_byte) override {
    log += '{';
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i > 0) log += ';';
      // Parameters are logged as the parser hands them over, so capping (9999) and dropping past
      // the sixteenth show directly in the expected text.
      log += std::to_string(params[i]);
    }
    log += '}';
    log += static_cast<char>(final_byte);
    ++events;
  }
};

// A fresh parser and recorder for each input, fed one byte at a time, so no state from one case
// reaches the next.
std::string parse(std::string_view bytes) {
  AnsiParser parser;
  Recorder recorder;
  for (char c : bytes) parser.feed(static_cast<std::uint8_t>(c), recorder);
  return recorder.log;
}

TEST(AnsiParser, EventsForInput) {
  struct Case {
    const char* name;
    std::string_view input;
    std::string_view events;
  };
  // In "controls act inside a sequence", CR and LF are executed at once while the sequence runs
  // on, and the digits on both sides of them join into 12.
  const Case cases[] = {
      {"plain text and code page bytes", "ab\x82\xFF\x7F"sv, "ab\x82\xFF\x7F"sv},
      {"controls", "a\r\n\x07\0\x18\x1A"sv, "a<0D><0A><07><00><18><1A>"sv},
      {"position", "\x1b[12;34H"sv, "{12;34}H"sv},
      {"no parameters", "\x1b[H"sv, "{-1}H"sv},
      {"missing first", "\x1b[;5H"sv, "{-1;5}H"sv},
      {"missing last", "\x1b[5;H"sv, "{5;-1}H"sv},
      {"leading zeros", "\x1b[007m"sv, "{7}m"sv},
      {"value capped", "\x1b[99999999999;5H"sv, "{9999;5}H"sv},
      {"extra parameters dropped", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20m"sv,
       "{1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16}m"sv},
      {"parameters do not leak into the next sequence", "\x1b[5;6H\x1b[m"sv, "{5;6}H{-1}m"sv},
      {"bracket as final byte", "\x1b[1["sv, "{1}["sv},
      {"controls act inside a sequence", "\x1b[1\r\n2H"sv, "<0D><0A>{12}H"sv},
      {"CAN aborts", "\x1b[1;2\x18X"sv, "X"sv},
      {"SUB aborts", "\x1b\x1AX"sv, "X"sv},
      {"SUB aborts an ignored sequence", "\x1b[?\x1Am"sv, "m"sv},
      {"ESC restarts a sequence", "\x1b[12\x1b[3m"sv, "{3}m"sv},
      {"ESC ESC", "\x1b\x1b[1m"sv, "{1}m"sv},
      {"ESC and another byte end quietly", "\x1bxY\x1b(B"sv, "YB"sv},
      {"private marker ignored", "\x1b[?25hA"sv, "A"sv},
      {"private marker after a parameter", "\x1b[1>cA"sv, "A"sv},
      {"sub-parameter ignored", "\x1b[38:5:1mA"sv, "A"sv},
      {"intermediate ignored", "\x1b[1 qA"sv, "A"sv},
      {"high byte spoils a sequence", "\x1b[1\x82mZ"sv, "Z"sv},
      {"DEL skipped inside a sequence", "\x1b[1\x7F;2H"sv, "{1;2}H"sv},
      {"unfinished sequence at the end", "ab\x1b[12"sv, "ab"sv},
  };
  for (const auto& c : cases) {
    // Names the case, so a failure reports which input went wrong.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.input), c.events);
  }
}

TEST(AnsiParser, EveryByteOutsideASequenceGivesOneEvent) {
  for (int b = 0; b < 256; ++b) {
    // ESC alone only starts a sequence and gives no event, so it is left out.
    if (b == 0x1B) continue;
    SCOPED_TRACE(b);
    AnsiParser parser;
    Recorder recorder;
    parser.feed(static_cast<std::uint8_t>(b), recorder);
    EXPECT_EQ(recorder.events, 1);
    // Bytes from 20h up, DEL and high bytes among them, print as one character; those below 20h
    // are executed and log as four characters, so a log of length 1 marks a print.
    EXPECT_EQ(recorder.log.size() == 1, b >= 0x20) << "printed rather than executed";
  }
}

TEST(AnsiParser, StateCarriesAcrossFeeds) {
  AnsiParser parser;
  Recorder recorder;
  // The sequence is split in the middle of its parameter: the 1 from this feed and the 2 from the
  // next must join into 12.
  const std::uint8_t first[] = {0x1B, '[', '1'};
  const std::uint8_t second[] = {'2', 'm', 'x'};
  // These calls pass whole arrays rather than one byte at a time as parse does.
  parser.feed(first, recorder);
  parser.feed(second, recorder);
  EXPECT_EQ(recorder.log, "{12}mx");
}

}  // namespace
}  // namespace screen
