// Terminal key input to DOS key codes. The states follow the shape of what terminals send (a
// plain byte, ESC, ESC "[" parameters final, ESC "O" final, UTF-8); which sequence means which
// PC key lives only in the tables below, so adding a terminal's variant is one line.
//
// Modifiers ("CSI 1;5C") pick the PC code of Ctrl, Alt or Shift with that key where the PC
// keyboard had one (Ctrl-Left 7300h, Shift-F1 5400h, ...), otherwise the key's plain code.
#include "screen/key_decoder.h"

#include <algorithm>
#include <tuple>

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace screen {
namespace {

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr KeyCode kCtrlAt = 0x0300;  // the PC's code for Ctrl-2 / Ctrl-@, which sends byte 0
constexpr KeyCode kAltO = 0x1800;
constexpr int kMaxParamValue = 9999;

// A PC key with the codes it gives under each modifier; 0 where the PC has no such code.
struct PcKey {
  KeyCode plain;
  KeyCode shift = 0;
  KeyCode ctrl = 0;
  KeyCode alt = 0;
};

constexpr PcKey kUp{keys::kUp};
constexpr PcKey kDown{keys::kDown};
constexpr PcKey kLeft{keys::kLeft, 0, 0x7300};
constexpr PcKey kRight{keys::kRight, 0, 0x7400};
constexpr PcKey kHome{keys::kHome, 0, 0x7700};
constexpr PcKey kEnd{keys::kEnd, 0, 0x7500};
constexpr PcKey kPageUp{keys::kPageUp, 0, 0x8400};
constexpr PcKey kPageDown{keys::kPageDown, 0, 0x7600};
constexpr PcKey kInsert{keys::kInsert};
constexpr PcKey kDeleteKey{keys::kDelete};
constexpr PcKey kShiftTab{keys::kShiftTab};

// F1 to F10 run in steps of 100h from their base under each modifier; F11 and F12 came later.
constexpr PcKey function_key(int n) {
  if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
  const auto step = static_cast<KeyCode>((n - 1) * 0x100);
  return {static_cast<KeyCode>(0x3B00 + step), static_cast<KeyCode>(0x5400 + step),
          static_cast<KeyCode>(0x5E00 + step), static_cast<KeyCode>(0x6800 + step)};
}

// Keys named by a final letter: CSI [1;m] X, and SS3 [m] X.
struct LetterKey {
  std::uint8_t final_byte;
  PcKey key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'Z', kShiftTab},
    {'P', function_key(1)},
    {'Q', function_key(2)},
    {'R', function_key(3)},
    {'S', function_key(4)},
};

// Keys named by a number: CSI n [;m] ~ (VT and xterm).
struct NumberKey {
  int number;
  PcKey key;
};
constexpr NumberKey kNumberKeys[] = {
    {1, kHome},
    {2, kInsert},
    {3, kDeleteKey},
    {4, kEnd},
    {5, kPageUp},
    {6, kPageDown},
    {7, kHome},
    {8, kEnd},
    {11, function_key(1)},
    {12, function_key(2)},
    {13, function_key(3)},
    {14, function_key(4)},
    {15, function_key(5)},
    {17, function_key(6)},
    {18, function_key(7)},
    {19, function_key(8)},
    {20, function_key(9)},
    {21, function_key(10)},
    {23, function_key(11)},
    {24, function_key(12)},
};

// Finals that close a numbered key; some terminals say the modifier with the final instead of
// a parameter ("CSI 11^" is Ctrl-F1).
struct NumberFinal {
  std::uint8_t final_byte;
  int modifier;  // in the xterm numbering: 1 none, 2 Shift, 5 Ctrl
};
constexpr NumberFinal kNumberFinals[] = {{'~', 1}, {'$', 2}, {'^', 5}, {'@', 6}};

// The Linux console's F1 to F5: ESC "[[" A to E.
constexpr LetterKey kLinuxFunctionKeys[] = {
    {'A', function_key(1)}, {'B', function_key(2)}, {'C', function_key(3)},
    {'D', function_key(4)}, {'E', function_key(5)},
};

// Alt with a letter gives the letter key's scan code; terminals send ESC and the letter.
constexpr KeyCode kAltLetters[26] = {
    0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700,
    0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800, 0x1900, 0x1000, 0x1300,
    0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00,
};

struct AltSymbol {
  std::uint8_t byte;
  KeyCode code;
};
constexpr AltSymbol kAltSymbols[] = {{'-', 0x8200}, {'=', 0x8300}};

KeyCode with_modifier(const PcKey& key, int modifier) {
  // xterm sends 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl.
  const int bits = std::max(modifier - 1, 0);
  KeyCode chosen = 0;
  if ((bits & 4) != 0) {
    chosen = key.ctrl;
  } else if ((bits & 2) != 0) {
    chosen = key.alt;
  } else if ((bits & 1) != 0) {
    chosen = key.shift;
  }
  return chosen != 0 ? chosen : key.plain;
}

std::optional<KeyCode> alt_key(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return kAltLetters[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kAltLetters[byte - 'A'];
  if (byte == '0') return keys::kAlt0;
  if (byte >= '1' && byte <= '9') return static_cast<KeyCode>(keys::kAlt1 + (byte - '1') * 0x100);
  for (const auto& s : kAltSymbols) {
    if (s.byte == byte) return s.code;
  }
  return std::nullopt;
}

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == kDel; }

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      break;
    case State::kEscape:
      escape(byte);
      break;
    case State::kCsi:
      csi(byte);
      break;
    case State::kSs3:
      ss3(byte);
      break;
    case State::kLinuxFunction:
      linux_function(byte);
      break;
    case State::kUtf8:
      utf8(byte);
      break;
  }
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      emit(keys::kEsc);
      break;
    case State::kSs3:
      // ESC "O" and silence is how a terminal sends Alt-O.
      if (param_count_ == 0 && !foreign_) emit(kAltO);
      break;
    case State::kUtf8:
      release_utf8_bytes();
      break;
    case State::kCsi:
    case State::kLinuxFunction:
      break;
  }
  state_ = State::kGround;
}

std::optional<KeyEvent> KeyDecoder::next_event() {
  if (events_.empty()) return std::nullopt;
  KeyEvent event = events_.front();
  events_.pop_front();
  return event;
}

bool KeyDecoder::take_break_event() {
  if (events_.empty() || !events_.front().is_break) return false;
  events_.pop_front();
  return true;
}

void KeyDecoder::ground(std::uint8_t byte) {
  const bool follows_cr = after_cr_;
  after_cr_ = byte == kCarriageReturn;
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      return;
    case kCtrlC:
      events_.push_back(KeyEvent::break_key());
      return;
    case kCarriageReturn:
      emit(keys::kEnter);
      return;
    case kLineFeed:
      // Enter arrives as CR, LF or CR LF depending on the terminal; CR LF is still one key.
      if (!follows_cr) emit(keys::kEnter);
      return;
    case kDel:
      emit(keys::kBackspace);
      return;
    case 0x00:
      emit(kCtrlAt);
      return;
    default:
      break;
  }
  if (byte < 0x80) {
    emit(byte);
    return;
  }
  utf8_need_ = utf8::continuation_count(byte);
  if (utf8_need_ == 0) {
    emit(byte);
    return;
  }
  utf8_[0] = byte;
  utf8_have_ = 1;
  state_ = State::kUtf8;
}

void KeyDecoder::escape(std::uint8_t byte) {
  state_ = State::kGround;
  if (byte == '[') {
    start_parameters();
    state_ = State::kCsi;
    return;
  }
  if (byte == 'O') {
    start_parameters();
    state_ = State::kSs3;
    return;
  }
  if (byte == kEscape) {
    // The first ESC stood alone; the second may begin a sequence of its own.
    emit(keys::kEsc);
    state_ = State::kEscape;
    return;
  }
  if (auto code = alt_key(byte)) {
    emit(*code);
    return;
  }
  if (is_control(byte) || byte >= 0x80) {
    // Esc, then another key typed quickly.
    emit(keys::kEsc);
    feed(byte);
  }
  // ESC and any other printable byte is an Alt key the PC does not have: nothing.
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (parameter_byte(byte)) return;
  if (byte == '[' && param_count_ == 0 && !foreign_) {
    state_ = State::kLinuxFunction;
  } else if (is_final(byte)) {
    state_ = State::kGround;
    finish_csi(byte);
  } else {
    abandon_and_refeed(byte);
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (parameter_byte(byte)) return;
  if (!is_final(byte)) {
    abandon_and_refeed(byte);
    return;
  }
  state_ = State::kGround;
  if (foreign_) return;
  // Old xterms put the modifier straight after the O ("ESC O 5 C").
  const int modifier = param_count_ >= 2 ? params_[1] : param_count_ == 1 ? params_[0] : 1;
  for (const auto& k : kLetterKeys) {
    if (k.final_byte == byte) {
      emit(with_modifier(k.key, modifier));
      return;
    }
  }
}

void KeyDecoder::linux_function(std::uint8_t byte) {
  if (!is_final(byte)) {
    abandon_and_refeed(byte);
    return;
  }
  state_ = State::kGround;
  for (const auto& k : kLinuxFunctionKeys) {
    if (k.final_byte == byte) {
      emit(k.key.plain);
      return;
    }
  }
}

void KeyDecoder::utf8(std::uint8_t byte) {
  const bool fits =
      utf8_have_ == 1 ? utf8::valid_second_byte(utf8_[0], byte) : utf8::is_continuation(byte);
  if (!fits) {
    state_ = State::kGround;
    release_utf8_bytes();
    feed(byte);
    return;
  }
  utf8_[static_cast<std::size_t>(utf8_have_++)] = byte;
  if (utf8_have_ == utf8_need_ + 1) {
    state_ = State::kGround;
    finish_utf8();
  }
}

void KeyDecoder::start_parameters() {
  params_.fill(0);
  param_count_ = 0;
  foreign_ = false;
}

bool KeyDecoder::parameter_byte(std::uint8_t byte) {
  // Places count from 1 once a digit or separator is seen; only the first two matter, and the
  // count stops growing past them so no input can make it wrap.
  constexpr int kPastStore = static_cast<int>(std::tuple_size_v<decltype(params_)>) + 1;
  if (byte >= '0' && byte <= '9') {
    if (param_count_ == 0) param_count_ = 1;
    if (param_count_ < kPastStore) {
      int& p = params_[static_cast<std::size_t>(param_count_ - 1)];
      p = std::min(p * 10 + (byte - '0'), kMaxParamValue);
    }
    return true;
  }
  if (byte == ';') {
    if (param_count_ == 0) param_count_ = 1;
    param_count_ = std::min(param_count_ + 1, kPastStore);
    return true;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    foreign_ = true;  // private markers (< = > ?), sub-parameters, intermediates
    return true;
  }
  return false;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  if (foreign_) return;
  const int first = params_[0];
  const int second = param_count_ >= 2 ? params_[1] : 1;
  for (const auto& f : kNumberFinals) {
    if (f.final_byte != final_byte) continue;
    for (const auto& k : kNumberKeys) {
      if (k.number == first) {
        emit(with_modifier(k.key, f.modifier != 1 ? f.modifier : second));
        return;
      }
    }
    return;
  }
  for (const auto& k : kLetterKeys) {
    if (k.final_byte == final_byte) {
      emit(with_modifier(k.key, second));
      return;
    }
  }
}

void KeyDecoder::finish_utf8() {
  char32_t code_point = utf8::lead_bits(utf8_[0]);
  for (int i = 1; i <= utf8_need_; ++i) {
    code_point = (code_point << 6) | (utf8_[static_cast<std::size_t>(i)] & 0x3F);
  }
  // A character the code page lacks cannot be typed on a PC: it gives no key at all.
  auto byte = cp437::from_unicode(code_point);
  if (byte && *byte != 0) emit(*byte);
}

void KeyDecoder::release_utf8_bytes() {
  for (int i = 0; i < utf8_have_; ++i) emit(utf8_[static_cast<std::size_t>(i)]);
  utf8_have_ = 0;
}

void KeyDecoder::abandon_and_refeed(std::uint8_t byte) {
  state_ = State::kGround;
  feed(byte);
}

void KeyDecoder::emit(KeyCode code) { events_.push_back(KeyEvent::key(code)); }

}  // namespace screen
