// Hot keys in the bytes a terminal sends. A resident program's hot key is a PC key (scan code)
// with an exact set of shift keys held; a terminal sends such a press in one of several forms:
// a control byte (Ctrl-C), ESC before the key's character (Alt-0), the character with its high
// bit set (the 8-bit meta form), or a modified-key sequence that names the key and every
// modifier ("CSI 48;3u", "CSI 27;3;48~"). Reading a form says which key and shift state it is,
// so that Alt-0 with Shift or Ctrl held is told apart wherever the terminal tells them apart.
// HotKeyWatch takes the forms of the active hot keys out of the typed bytes and passes every
// other byte on unchanged and in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "screen/scan_key.h"

namespace screen {

struct KeyForm {
  enum class Kind : std::uint8_t {
    kKey,         // `key`, pressed; the form takes `size` bytes
    kOther,       // `size` bytes that are no key press this reader knows (text, other sequences)
    kIncomplete,  // the bytes may be the start of a form: more are needed to tell
  };
  Kind kind = Kind::kIncomplete;
  ScanKey key;  // a terminal's Shift is the left one
  std::size_t size = 0;
};

// The first form of `bytes` (not empty). With `complete`, no more bytes follow (the wait for
// them has run out): an unfinished form is then read for what it is alone (a lone ESC is the
// Esc key, a lone UTF-8 lead byte is the meta form of its low seven bits).
KeyForm read_key_form(std::span<const std::uint8_t> bytes, bool complete = false);

class HotKeyWatch {
 public:
  // Bytes held for the rest of a form wait at most this long.
  static constexpr std::chrono::milliseconds kFormWait{50};
  // Past this many held bytes a form is given up and the bytes pass on.
  static constexpr std::size_t kMaxHeld = 64;

  struct Outputs {
    // Bytes that are not taken, in the order typed, in runs.
    std::function<void(std::span<const std::uint8_t>)> pass;
    // A press of one of the hot keys: answers whether it is taken (its bytes are then kept
    // from the foreground program) or passes on as an ordinary key.
    std::function<bool(ScanKey)> take;
  };

  explicit HotKeyWatch(Outputs outputs) : out_(std::move(outputs)) {}

  // The keys that can be taken now (the hot keys of the enabled resident copies). With none,
  // every byte passes at once and nothing is held back.
  void set_hot_keys(std::vector<ScanKey> keys) { hot_keys_ = std::move(keys); }

  void typed(std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point now);
  // When on_time wants to run: the end of the wait for a held form.
  std::optional<std::chrono::steady_clock::time_point> next_deadline() const;
  void on_time(std::chrono::steady_clock::time_point now);

 private:
  void watch(bool complete);

  Outputs out_;
  std::vector<ScanKey> hot_keys_;
  std::string held_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace screen
