// The key forms of terminals, read against the PC keyboard of the US layout: the character a
// form names gives the key's scan code (and Shift, for a shifted character), the form adds the
// modifiers it carries. Only key presses are read: a key release reported by the terminal, or a
// modifier the PC has no bit for (Super, Hyper, Meta), is no hot key.
#include "screen/hot_key_forms.h"

#include <algorithm>
#include <array>

#include "screen/utf8.h"

namespace screen {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

struct LayoutKey {
  std::uint8_t scan_code = 0;  // 0: no key of the PC gives this character
  bool shifted = false;
};

// Printable ASCII (20h to 7Eh) on the PC keyboard.
constexpr std::array<LayoutKey, 0x5F> make_layout() {
  std::array<LayoutKey, 0x5F> keys{};
  auto put = [&keys](char plain, char shifted, std::uint8_t scan) {
    keys[static_cast<std::size_t>(plain - 0x20)] = {scan, false};
    if (shifted != 0) keys[static_cast<std::size_t>(shifted - 0x20)] = {scan, true};
  };
  const char* digits = "1234567890";
  const char* digit_shifts = "!@#$%^&*()";
  for (std::uint8_t i = 0; i < 10; ++i) put(digits[i], digit_shifts[i], 2 + i);
  put('-', '_', 12);
  put('=', '+', 13);
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const std::uint8_t row_starts[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (std::uint8_t i = 0; rows[r][i] != 0; ++i) {
      put(rows[r][i], static_cast<char>(rows[r][i] - 'a' + 'A'),
          static_cast<std::uint8_t>(row_starts[r] + i));
    }
  }
  put('[', '{', 26);
  put(']', '}', 27);
  put(';', ':', 39);
  put('\'', '"', 40);
  put('`', '~', 41);
  put('\\', '|', 43);
  put(',', '<', 51);
  put('.', '>', 52);
  put('/', '?', 53);
  put(' ', 0, 57);
  return keys;
}
constexpr std::array<LayoutKey, 0x5F> kLayout = make_layout();

bool printable(std::uint32_t c) { return c >= 0x20 && c <= 0x7E; }

// Ctrl with a letter sends the letter's position in the alphabet; the ones that are keys of
// their own on a terminal (Backspace, Tab, Enter, line feed) are not read as Ctrl-letters.
bool ctrl_letter(std::uint8_t byte) {
  return byte >= 0x01 && byte <= 0x1A && byte != 0x08 && byte != 0x09 && byte != 0x0A &&
         byte != 0x0D;
}

// The key of a character with the shift bits added; nothing for a character of no PC key.
std::optional<ScanKey> key_of(std::uint32_t c, std::uint8_t shift) {
  if (c < 0x80 && ctrl_letter(static_cast<std::uint8_t>(c))) {
    c += 'a' - 1;
    shift |= shift_bits::kCtrl;
  }
  if (!printable(c)) return std::nullopt;
  const LayoutKey& k = kLayout[c - 0x20];
  if (k.scan_code == 0) return std::nullopt;
  if (k.shifted) shift |= shift_bits::kLeftShift;
  return ScanKey{k.scan_code, shift};
}

KeyForm key_form(std::optional<ScanKey> key, std::size_t size) {
  if (!key) return {KeyForm::Kind::kOther, {}, size};
  return {KeyForm::Kind::kKey, *key, size};
}

KeyForm other(std::size_t size) { return {KeyForm::Kind::kOther, {}, size}; }
KeyForm incomplete() { return {KeyForm::Kind::kIncomplete, {}, 0}; }

// The PC's shift bits of a terminal's modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Super 8,
// Hyper 16, Meta 32, Caps Lock 64, Num Lock 128); nothing when a modifier the PC lacks is held.
std::optional<std::uint8_t> shift_of_modifier(std::uint32_t parameter) {
  if (parameter == 0) return std::uint8_t{0};
  const std::uint32_t bits = (parameter - 1) & ~0xC0U;  // the lock keys do not count
  if ((bits & ~0x07U) != 0) return std::nullopt;
  std::uint8_t shift = 0;
  if ((bits & 1) != 0) shift |= shift_bits::kLeftShift;
  if ((bits & 2) != 0) shift |= shift_bits::kAlt;
  if ((bits & 4) != 0) shift |= shift_bits::kCtrl;
  return shift;
}

// The parameters of a control sequence: up to four, each with up to three sub-parameters
// (separated by ':'); an empty one reads as 0.
struct Parameters {
  std::array<std::array<std::uint32_t, 3>, 4> values{};
  int count = 0;
  bool valid = true;  // only digits, ';' and ':', and no value out of bounds
};

Parameters read_parameters(std::span<const std::uint8_t> bytes) {
  Parameters p;
  p.count = 1;
  int sub = 0;
  for (std::uint8_t b : bytes) {
    if (b == ';') {
      if (++p.count > static_cast<int>(p.values.size())) return {.valid = false};
      sub = 0;
    } else if (b == ':') {
      if (++sub >= 3) return {.valid = false};
    } else if (b >= '0' && b <= '9') {
      std::uint32_t& v =
          p.values[static_cast<std::size_t>(p.count - 1)][static_cast<std::size_t>(sub)];
      v = v * 10 + (b - '0');
      if (v > 0x10FFFF) return {.valid = false};
    } else {
      return {.valid = false};
    }
  }
  return p;
}

// A key named by its character and a modifier parameter, if a press.
std::optional<ScanKey> modified_key(std::uint32_t character, std::uint32_t modifier,
                                    std::uint32_t event) {
  if (event > 2) return std::nullopt;  // 1 press, 2 repeat, 3 release
  const std::optional<std::uint8_t> shift = shift_of_modifier(modifier);
  if (!shift || character >= 0x80 || character < 0x20) return std::nullopt;
  return key_of(character, *shift);
}

constexpr std::size_t kMaxSequence = 32;

// ESC "[" ...: the modified-key forms "CSI char;mod u" and "CSI 27;mod;char ~"; any other
// control sequence is passed over whole.
KeyForm control_sequence(std::span<const std::uint8_t> bytes, bool complete) {
  std::size_t i = 2;
  while (i < bytes.size() && i < kMaxSequence) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x40 && b <= 0x7E) break;
    if (b < 0x20 || b > 0x3F) return other(i);  // not part of a sequence: it ends before
    ++i;
  }
  if (i == kMaxSequence) return other(i);
  if (i == bytes.size()) return complete ? other(i) : incomplete();
  const std::uint8_t final_byte = bytes[i];
  const std::size_t size = i + 1;
  const Parameters p = read_parameters(bytes.subspan(2, i - 2));
  if (!p.valid) return other(size);
  if (final_byte == 'u') {
    return key_form(modified_key(p.values[0][0], p.values[1][0], p.values[1][1]), size);
  }
  if (final_byte == '~' && p.count == 3 && p.values[0][0] == 27) {
    return key_form(modified_key(p.values[2][0], p.values[1][0], 0), size);
  }
  return other(size);
}

// The 8-bit meta form: Alt with the key of the low seven bits.
KeyForm meta(std::uint8_t byte) { return key_form(key_of(byte & 0x7F, shift_bits::kAlt), 1); }

KeyForm high_byte(std::span<const std::uint8_t> bytes, bool complete) {
  const std::uint8_t lead = bytes[0];
  const auto need = static_cast<std::size_t>(utf8::continuation_count(lead));
  if (need == 0) return meta(lead);
  for (std::size_t i = 1; i <= need; ++i) {
    if (i == bytes.size()) return complete ? meta(lead) : incomplete();
    if (!utf8::is_continuation(bytes[i])) return meta(lead);
  }
  return other(need + 1);  // a UTF-8 character: text
}

KeyForm after_escape(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.size() < 2) return complete ? other(1) : incomplete();
  const std::uint8_t next = bytes[1];
  if (next == '[') return control_sequence(bytes, complete);
  if (next == 'O') {
    // ESC "O" opens the three-byte keys of the keypad and F1 to F4, or is Alt-O alone.
    if (bytes.size() < 3) {
      return complete ? key_form(key_of('o', shift_bits::kAlt), 2) : incomplete();
    }
    if (bytes[2] >= 0x40 && bytes[2] <= 0x7E) return other(3);
    return key_form(key_of('o', shift_bits::kAlt), 2);
  }
  if (next >= 0x80 || next == kEsc) return other(1);
  const std::optional<ScanKey> key = key_of(next, shift_bits::kAlt);
  return key ? key_form(key, 2) : other(2);
}

}  // namespace

KeyForm read_key_form(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.empty()) return incomplete();
  const std::uint8_t first = bytes[0];
  if (first == kEsc) return after_escape(bytes, complete);
  if (first >= 0x80) return high_byte(bytes, complete);
  return key_form(key_of(first, 0), 1);
}

void HotKeyWatch::typed(std::span<const std::uint8_t> bytes,
                        std::chrono::steady_clock::time_point now) {
  if (hot_keys_.empty() && held_.empty()) {
    if (!bytes.empty()) out_.pass(bytes);
    return;
  }
  held_.append(bytes.begin(), bytes.end());
  watch(hot_keys_.empty());
  deadline_.reset();
  if (!held_.empty()) deadline_ = now + kFormWait;
}

std::optional<std::chrono::steady_clock::time_point> HotKeyWatch::next_deadline() const {
  return deadline_;
}

void HotKeyWatch::on_time(std::chrono::steady_clock::time_point now) {
  if (!deadline_ || now < *deadline_) return;
  deadline_.reset();
  watch(true);
}

void HotKeyWatch::watch(bool complete) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(held_.data());
  const std::span<const std::uint8_t> all(data, held_.size());
  std::size_t at = 0;
  std::size_t run_start = 0;  // of the bytes read so far that pass on
  auto pass_run = [&] {
    if (at > run_start) out_.pass(all.subspan(run_start, at - run_start));
  };
  while (at < all.size()) {
    const std::span<const std::uint8_t> rest = all.subspan(at);
    KeyForm form = read_key_form(rest, complete || rest.size() >= kMaxHeld);
    if (form.kind == KeyForm::Kind::kIncomplete) break;
    if (form.kind == KeyForm::Kind::kKey &&
        std::find(hot_keys_.begin(), hot_keys_.end(), form.key) != hot_keys_.end()) {
      pass_run();
      run_start = at;
      if (out_.take(form.key)) run_start = at + form.size;
    }
    at += form.size;
  }
  pass_run();
  held_.erase(0, at);
}

}  // namespace screen
