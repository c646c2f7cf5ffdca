// The console driver's escape parser as one transition table: each byte is sorted into a class,
// and (state, class) names an action and the next state. Keeping every decision in the table
// means an odd byte in an odd place follows a path that can be read off one line, not one that
// falls out of a chain of conditions.
//
// Choices where terminals differ: ESC followed by anything but "[" ends the sequence and that
// byte is dropped; a second ESC starts over. A byte 80h-FFh inside a control sequence spoils it
// (consumed to its final byte, never acted on). DEL inside a sequence is skipped.
#include "screen/ansi_parser.h"

#include <algorithm>
#include <cstddef>

namespace screen {
namespace {

enum class ByteClass : std::uint8_t {
  kControl,       // C0 controls other than those below
  kCancel,        // CAN, SUB: abandon a sequence
  kEscape,        // ESC
  kIntermediate,  // 20h-2Fh
  kDigit,         // 0-9
  kSeparator,     // ;
  kPrivate,       // : < = > ?  (sub-parameters and private markers are not ours)
  kBracket,       // [ (opens a CSI after ESC; a final byte inside one)
  kFinal,         // 40h-7Eh other than [
  kDelete,        // 7Fh
  kHigh,          // 80h-FFh
  kCount
};

constexpr ByteClass classify(std::uint8_t b) {
  if (b == 0x18 || b == 0x1A) return ByteClass::kCancel;
  if (b == 0x1B) return ByteClass::kEscape;
  if (b < 0x20) return ByteClass::kControl;
  if (b < 0x30) return ByteClass::kIntermediate;
  if (b < 0x3A) return ByteClass::kDigit;
  if (b == ';') return ByteClass::kSeparator;
  if (b < 0x40) return ByteClass::kPrivate;
  if (b == '[') return ByteClass::kBracket;
  if (b < 0x7F) return ByteClass::kFinal;
  if (b == 0x7F) return ByteClass::kDelete;
  return ByteClass::kHigh;
}

constexpr auto kClassOf = [] {
  std::array<ByteClass, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[static_cast<std::size_t>(b)] = classify(static_cast<std::uint8_t>(b));
  }
  return table;
}();

enum class Action : std::uint8_t {
  kNone,
  kPrint,
  kExec,
  kBegin,      // a new sequence: forget the parameters of the last one
  kCollect,    // a digit of the current parameter
  kNextParam,  // ";"
  kDispatch,
};
using enum Action;

// Bounds every parameter far below int's range while staying above any screen coordinate.
constexpr int kMaxParamValue = 9999;

// The parser's states by their place in AnsiParser::State, which feed() checks.
enum StateIndex : std::uint8_t { kGround, kEsc, kParam, kIgnore, kStateCount };

struct Transition {
  Action action;
  StateIndex next;
};

constexpr std::size_t kClasses = static_cast<std::size_t>(ByteClass::kCount);

// One row per byte class (in ByteClass order), one column per state (in StateIndex order).
// clang-format off
constexpr std::array<std::array<Transition, kStateCount>, kClasses> kTable = {{
  // ground             escape              CSI parameters        CSI ignore
  {{{kExec, kGround},   {kExec, kEsc},      {kExec, kParam},      {kExec, kIgnore}}},  // control
  {{{kExec, kGround},   {kNone, kGround},   {kNone, kGround},     {kNone, kGround}}},  // CAN SUB
  {{{kBegin, kEsc},     {kBegin, kEsc},     {kBegin, kEsc},       {kBegin, kEsc}}},    // ESC
  {{{kPrint, kGround},  {kNone, kGround},   {kNone, kIgnore},     {kNone, kIgnore}}},  // 20h-2Fh
  {{{kPrint, kGround},  {kNone, kGround},   {kCollect, kParam},   {kNone, kIgnore}}},  // digit
  {{{kPrint, kGround},  {kNone, kGround},   {kNextParam, kParam}, {kNone, kIgnore}}},  // ;
  {{{kPrint, kGround},  {kNone, kGround},   {kNone, kIgnore},     {kNone, kIgnore}}},  // private
  {{{kPrint, kGround},  {kBegin, kParam},   {kDispatch, kGround}, {kNone, kGround}}},  // [
  {{{kPrint, kGround},  {kNone, kGround},   {kDispatch, kGround}, {kNone, kGround}}},  // final
  {{{kPrint, kGround},  {kNone, kGround},   {kNone, kParam},      {kNone, kIgnore}}},  // DEL
  {{{kPrint, kGround},  {kNone, kGround},   {kNone, kIgnore},     {kNone, kIgnore}}},  // 80h-FFh
}};
// clang-format on

}  // namespace

void AnsiParser::feed(std::uint8_t byte, AnsiHandler& handler) {
  static_assert(static_cast<int>(State::kGround) == kGround &&
                static_cast<int>(State::kEscape) == kEsc &&
                static_cast<int>(State::kCsiParam) == kParam &&
                static_cast<int>(State::kCsiIgnore) == kIgnore);
  const auto cls = static_cast<std::size_t>(kClassOf[byte]);
  const Transition t = kTable[cls][static_cast<std::size_t>(state_)];
  state_ = static_cast<State>(t.next);
  switch (t.action) {
    case kNone:
      break;
    case kPrint:
      handler.print(byte);
      break;
    case kExec:
      handler.execute(byte);
      break;
    case kBegin:
      params_.fill(-1);
      param_count_ = 1;
      break;
    case kCollect:
      // Parameters past the store are dropped; the count stops one past it to say so.
      if (param_count_ <= kMaxParams) {
        int& p = params_[static_cast<std::size_t>(param_count_ - 1)];
        p = std::min(kMaxParamValue, std::max(p, 0) * 10 + (byte - '0'));
      }
      break;
    case kNextParam:
      param_count_ = std::min(param_count_ + 1, kMaxParams + 1);
      break;
    case kDispatch:
      handler.csi_dispatch(std::span<const int>(params_.data(), static_cast<std::size_t>(std::min(
                                                                    param_count_, kMaxParams))),
                           byte);
      break;
  }
}

void AnsiParser::feed_glyph(std::uint8_t ch, AnsiHandler& handler) {
  if (state_ == State::kGround) {
    handler.print(ch);
    return;
  }
  const Transition t =
      kTable[static_cast<std::size_t>(ByteClass::kHigh)][static_cast<std::size_t>(state_)];
  state_ = static_cast<State>(t.next);
}

}  // namespace screen
