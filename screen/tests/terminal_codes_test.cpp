// Which character set the user's locale gives the terminal: the variable the C library reads
// first wins, and only a codeset named UTF-8 (in any of its spellings) is taken as UTF-8.
#include "screen/terminal_codes.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(TerminalCodes, LocaleCharsetFollowsTheVariableTheLibraryReads) {
  using cp437::Charset;
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Charset charset;
  };
  const Case cases[] = {
      {"", "", "en_US.UTF-8", Charset::kUtf8},   {"", "", "C.utf8", Charset::kUtf8},
      {"", "", "de_DE.UTF-8@euro", Charset::kUtf8}, {"", "", "", Charset::kAscii},
      {"", "", "C", Charset::kAscii},             {"", "", "POSIX", Charset::kAscii},
      {"", "", "en_US.ISO-8859-1", Charset::kAscii}, {"C", "", "en_US.UTF-8", Charset::kAscii},
      {"", "C", "en_US.UTF-8", Charset::kAscii},  {"", "C.UTF-8", "C", Charset::kUtf8},
      {"fr_FR.UTF-8", "C", "C", Charset::kUtf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_codes::charset_of(c.lc_all, c.lc_ctype, c.lang), c.charset)
        << c.lc_all << "|" << c.lc_ctype << "|" << c.lang;
  }
}

}  // namespace
}  // namespace screen
