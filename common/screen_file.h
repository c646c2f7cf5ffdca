// The screen file: a .COM program that writes the text it carries to standard output. It is a
// fixed 24-byte header (a 21-byte display program, a blank, CR LF), the text, and the end mark
// 1Ah. The header lives here, in one place, and so does the rule for making a file from a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// MOV SI,0117h; LODSB; MOV DL,AL; NOT AL; XOR AL,0E5h; JZ +7; MOV AH,02h; INT 21h; JMP -15;
// NOP; INT 20h; then a blank and CR LF. The display starts at 117h, the header's own LF, so the
// text always shows after a line feed. None of the code bytes is 00h, 0Ah, 0Dh or 1Ah: the
// header reads as one line of text, and the end test is NOT and XOR rather than a compare with
// 1Ah, which would put an end mark into the header.
inline constexpr std::array<std::uint8_t, 24> kScreenFileHeader{
    0xBE, 0x17, 0x01, 0xAC, 0x8A, 0xD0, 0xF6, 0xD0, 0x34, 0xE5, 0x74, 0x07,
    0xB4, 0x02, 0xCD, 0x21, 0xEB, 0xF1, 0x90, 0xCD, 0x20, 0x20, 0x0D, 0x0A,
};

inline constexpr std::uint8_t kEndMark = 0x1A;

// The longest text a screen file carries: with the header and the end mark the program ends at
// offset 0FAB5h of its segment, leaving the segment's top to the stack.
inline constexpr std::size_t kMaxScreenText = 63'900;

// The header, the text up to (not including) its first 1Ah, and one 1Ah: what copying the
// header in binary and the text as an ASCII copy behind it gives.
std::string make_screen_file(std::string_view text);

}  // namespace common
