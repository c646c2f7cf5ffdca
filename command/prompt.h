// The prompt as PROMPT describes it: text with "$" codes, read without I/O from the facts of
// the moment (folder, date, time), so any PROMPT value can be fed in.
#pragma once

#include <string>
#include <string_view>

#include "dos/clock.h"

namespace command {

// What PROMPT shows when it is not set: the current folder and ">".
inline constexpr std::string_view kDefaultPrompt = "$P$G";

struct PromptFacts {
  std::string folder;  // "C:\GAMES"
  dos::DosDate date;
  dos::DosTime time;
};

// $P folder, $N drive, $G ">", $L "<", $B "|", $Q "=", $$ "$", $T time, $D date, $V version,
// $H a backspace, a blank and a backspace (the character before is gone), $E an Esc, $_ a new line; any other "$x" shows nothing.
std::string prompt_text(std::string_view spec, const PromptFacts& facts);

// "Sat 12-12-2026" and "21:52:37.51", as DATE, TIME and the prompt show them.
std::string date_text(const dos::DosDate& date);
std::string time_text(const dos::DosTime& time);
// " 9:52:37.51p": the 12-hour form TIME shows, the hour padded with a blank.
std::string clock_time_text(const dos::DosTime& time);

// The line VER prints and $V shows.
inline constexpr std::string_view kVersionLine = "dosdeck DOS Version 6.22";

}  // namespace command
