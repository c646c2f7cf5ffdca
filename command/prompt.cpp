// The prompt's "$" codes and the DOS forms of the date and the time.
#include "command/prompt.h"

#include <array>

#include "dos/dos_name.h"

namespace command {

namespace {

// Pads with zeros on the left up to width but never cuts: digits(7, 2) is "07" and digits(2026, 2)
// stays "2026".
std::string digits(unsigned value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::string date_text(const dos::DosDate& date) {
  static constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                           "Thu", "Fri", "Sat"};
  // The % 7 keeps the index inside kDays, with 0 as Sunday.
  return std::string(kDays[date.weekday % 7]) + " " + digits(date.month, 2) + "-" +
         digits(date.day, 2) + "-" + digits(date.year, 4);
}

std::string time_text(const dos::DosTime& time) {
  return digits(time.hour, 2) + ":" + digits(time.minute, 2) + ":" + digits(time.second, 2) +
         "." + digits(time.hundredths, 2);
}

std::string clock_time_text(const dos::DosTime& time) {
  // Hour 0 shows as 12, 13 as 1 and 12 as 12; the suffix is "a" below 12 and "p" from 12 on.
  const unsigned hour = time.hour % 12 == 0 ? 12U : time.hour % 12U;
  std::string text = std::to_string(hour);
  // A one-digit hour is padded with a blank rather than a zero: " 9".
  if (text.size() < 2) text.insert(0, 1, ' ');
  return text + ":" + digits(time.minute, 2) + ":" + digits(time.second, 2) + "." +
         digits(time.hundredths, 2) + (time.hour < 12 ? "a" : "p");
}

std::string prompt_text(std::string_view spec, const PromptFacts& facts) {
  std::string out;
  for (std::size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != '$') {
      out += spec[i];
      continue;
    }
    // A "$" at the very end of the text shows nothing.
    if (++i == spec.size()) break;
    // The code letter is read without case, so "$p" works as "$P".
    switch (dos::upper_ascii(spec[i])) {
      case 'P': out += facts.folder; break;
      // The first character of the folder, such as "C" of "C:\GAMES"; an empty folder shows
      // nothing.
      case 'N': if (!facts.folder.empty()) out += facts.folder.front(); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case 'T': out += time_text(facts.time); break;
      case 'D': out += date_text(facts.date); break;
      case 'V': out += kVersionLine; break;
      case 'H': out += "\b \b"; break;  // rubs out the character before
      case 'E': out += '\x1b'; break;
      case '_': out += "\r\n"; break;
      // An unknown code is dropped together with its "$".
      default: break;
    }
  }
  return out;
}

}  // namespace command
