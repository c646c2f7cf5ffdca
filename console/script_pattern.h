// The patterns of a headless script's `wait match`: regular expressions matched in time bounded
// by the text's length times the pattern's size, whatever the pattern. A script runs inside
// the host's loop, so a match that backtracks without end (a nested repetition against a row
// that almost matches) would stall the host: here a pattern is compiled into a program of at
// most kMaxInstructions steps and run against every place of the text at once, a set of
// states a byte, never backtracking.
//
// The syntax: literal bytes; `.` any byte; a bracket list `[a-z0-9_]` or `[^...]`; escapes
// `\d \w \s` (and `\D \W \S`), `\t \n`, and `\` before any other mark stands for that mark;
// groups `( )` and `(?: )`; alternatives `|`; repetitions `* + ?`, `{n}`, `{n,}`, `{n,m}` (at
// most 255; a `?` after one is allowed and changes nothing, since only whether it matches is
// asked); `^` and `$` for the start and end of the text. Back references and other escapes of
// a letter or digit are refused, so no pattern means something else here than in the
// ECMAScript syntax scripts were written for.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console::script {

class Pattern {
 public:
  static constexpr std::size_t kMaxInstructions = 2000;
  static constexpr int kMaxRepeat = 255;
  static constexpr int kMaxNesting = 64;

  // The pattern, or why it is not one this matcher takes.
  static std::variant<Pattern, std::string> compile(std::string_view pattern);

  // Whether the pattern matches somewhere in `text`.
  bool search(std::string_view text) const;

  enum class Op : std::uint8_t { kByte, kSplit, kJump, kAtStart, kAtEnd, kMatch };
  struct Instruction {
    Op op;
    std::uint32_t x = 0;  // kSplit and kJump: where to go; kSplit: the first choice
    std::uint32_t y = 0;  // kSplit: the second choice
    std::bitset<256> bytes;  // kByte: the bytes it takes
  };

 private:
  std::vector<Instruction> program_;
};

}  // namespace console::script
