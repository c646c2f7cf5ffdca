// A .COM program's standard output and keyboard as DOS gives them. Output is gathered here and
// handed to the console device in spans, before anything that must come after it (a BIOS call,
// a wait for a key, a write to another handle, the end). Keys are read through the machine's
// keyboard as the BIOS words its buffer holds, with one key of look-ahead for the calls that
// only ask whether a key is waiting; the BIOS's calls hand the words over as they are, DOS's
// take them as characters (Ctrl-C 03h, Ctrl-Break a break) and an extended key as two bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dos/console_device.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace com {

class ComOutput {
 public:
  ComOutput(dos::ConsoleDevice& console, screen::Video& video) : console_(console), video_(video) {
    pending_.reserve(kChunk);
  }

  void put(std::uint8_t byte) {
    ++puts_;
    pending_.push_back(byte);
    if (pending_.size() >= kChunk) hand_on();
  }
  void put(std::span<const std::uint8_t> bytes);
  void put(std::string_view text);

  // The console device gets what is gathered, so a BIOS call that follows comes after it.
  void hand_on();
  // Everything reaches the display or the file: before a wait for a key and at the end.
  void flush();
  // Whether nothing was written yet or the last byte ended a line.
  bool at_line_start() const;
  // Counts the writes, so a caller can tell whether anything was written since it last looked.
  std::uint64_t puts() const { return puts_; }
  // Bytes handed to the console device so far.
  std::uint64_t handed() const { return handed_; }

  static constexpr std::size_t kChunk = 16 * 1024;

 private:
  dos::ConsoleDevice& console_;
  screen::Video& video_;
  std::vector<std::uint8_t> pending_;
  std::uint8_t last_ = '\n';
  std::uint64_t puts_ = 0;
  std::uint64_t handed_ = 0;
};

class ComKeys {
 public:
  enum class Waiting : std::uint8_t { kNothing, kKey, kBreak };

  ComKeys(screen::Keyboard& keyboard, ComOutput& output) : keyboard_(keyboard), output_(output) {}

  // Waits for a key as DOS's character functions take it: a Ctrl-C is the character 03h (the
  // function decides whether it breaks); nullopt for a Ctrl-Break or the end of standard input.
  std::optional<screen::KeyCode> read();
  // Waits for a key's BIOS word; nullopt only at the end of standard input.
  std::optional<std::uint16_t> read_bios();
  // What is waiting, without taking it: it stays for the next read. A Ctrl-C is a key here.
  Waiting look();
  // The key that look() found waiting.
  screen::KeyCode looked_key() const;
  // The BIOS word look() found waiting; nothing at the end of standard input.
  std::optional<std::uint16_t> looked_bios_key() const {
    return buffer_.empty() ? std::nullopt : buffer_.front();
  }
  // DOS's flush of the keys typed ahead (function 0Ch): as many as the BIOS's buffer holds are
  // dropped; the end of the input stays.
  void discard_waiting();
  // The BIOS's store of a key (interrupt 16h, function 05h): the word goes behind the keys
  // waiting; false when the buffer holds its 15 keys already.
  bool store(std::uint16_t word);

  static constexpr std::size_t kBufferKeys = 15;
  // A key as DOS's character functions hand it over: an extended key is a 0 byte, and its
  // scan code comes with the next call. nullopt for a break.
  std::optional<std::uint8_t> read_byte();
  // The second byte of an extended key is waiting for read_byte().
  bool scan_code_pending() const { return scan_code_.has_value(); }

 private:
  screen::Keyboard& keyboard_;
  ComOutput& output_;
  // The output count at the previous look(): a program that asks again without writing in
  // between is waiting, and then what it wrote must show; one that writes between its
  // questions (a Ctrl-C check per character) must not cost a flush per character.
  std::uint64_t puts_at_look_ = ~std::uint64_t{0};
  // BIOS words (or the end of input, nullopt, always last) taken from the keyboard by look()
  // or a store and not yet read: at most the BIOS buffer's 15 keys and the end.
  std::deque<std::optional<std::uint16_t>> buffer_;
  std::optional<std::uint8_t> scan_code_;
};

}  // namespace com
