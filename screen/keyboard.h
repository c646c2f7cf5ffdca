// Keys as DOS hands them to a program reading standard input without echo: an ordinary key
// is its character code, an extended key its scan code times 256. A Ctrl-C, or the end of
// input, is a break: the program ends as DOS would end it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace screen {

using KeyCode = std::uint16_t;

namespace keys {
inline constexpr KeyCode kBackspace = 0x08;
inline constexpr KeyCode kTab = 0x09;
inline constexpr KeyCode kEnter = 0x0D;
inline constexpr KeyCode kEsc = 0x1B;
inline constexpr KeyCode kShiftTab = 0x0F00;
inline constexpr KeyCode kF1 = 0x3B00;
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kPageUp = 0x4900;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kPageDown = 0x5100;
inline constexpr KeyCode kInsert = 0x5200;
inline constexpr KeyCode kDelete = 0x5300;
inline constexpr KeyCode kAlt1 = 0x7800;  // Alt-1 to Alt-9 follow on, then Alt-0 (8100h)
inline constexpr KeyCode kAlt0 = 0x8100;
}  // namespace keys

// The same keys as the BIOS keeps them in its keyboard buffer: the scan code in the high byte,
// the character in the low one (0 for an extended key). Ordinary keys get the scan code of the
// US layout's key that types them; a break is Ctrl-C's key.
std::uint16_t bios_key_code(KeyCode key);
inline constexpr std::uint16_t kBiosCtrlC = 0x2E03;
// The key a DOS program reads for a BIOS key; nothing for a break (Ctrl-C, or the 0000h that
// Ctrl-Break leaves).
std::optional<KeyCode> key_from_bios(std::uint16_t bios_key);

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for one key; nullopt means a break (Ctrl-C, or standard input at its end). What the
  // program wrote before is shown first, by each keyboard as its screen needs.
  virtual std::optional<KeyCode> read_key() = 0;
  // Waits for one key as the BIOS hands it over (keyboard function 00h): the word its buffer
  // holds, so a Ctrl-C is 2E03h and a Ctrl-Break 0000h, and only DOS's own calls act on them.
  // Nothing only at the end of the input. By default the key read_key answers, its scan code
  // from the US layout.
  virtual std::optional<std::uint16_t> read_bios_key();
  // True as soon as a key is waiting (it stays unread); false once `timeout` has passed
  // without one. A zero timeout only looks.
  virtual bool key_waiting(std::chrono::milliseconds timeout) = 0;
  // DOS's Ctrl-C check between commands: when the next key waiting is a Ctrl-C, takes it and
  // answers true; any other key stays where it is. Input from a file or pipe has no Ctrl-C.
  virtual bool take_break() { return false; }
  // Whether a break read_key answered was the end of the input rather than a Ctrl-C.
  virtual bool input_ended() const { return false; }
  // Whether DOS's standard input (handle 0) is this keyboard, the console, rather than a file
  // or a pipe it was pointed at: only the console's reads go through DOS's line editor.
  virtual bool standard_input_is_console() const { return true; }
};

}  // namespace screen
