// DOS names as text: where the copies this module replaced disagreed, the one answer now given.
#include "dos/dos_name.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/command_tail.h"

namespace dos {
namespace {

TEST(DosName, CaseAndParts) {
  EXPECT_EQ(upper_ascii("readme.txt"), "README.TXT");
  // Code page 437's accented letters and UTF-8's multi-byte forms are no ASCII letters.
  EXPECT_EQ(upper_ascii("caf\x82 caf\xC3\xA9"), "CAF\x82 CAF\xC3\xA9");
  EXPECT_TRUE(equal_ignoring_case("Bat", "BAT"));
  EXPECT_FALSE(equal_ignoring_case("\x82", "\x90"));
  EXPECT_FALSE(equal_ignoring_case("BA", "BAT"));

  struct Case {
    std::string_view name;
    std::string_view folder;
    std::string_view leaf;
  };
  const Case cases[] = {
      {"C:\\OLD.DIR\\*.*", "C:\\OLD.DIR\\", "*.*"},
      {"C:FILE.TXT", "C:", "FILE.TXT"},
      {"src/a.txt", "src/", "a.txt"},
      {"sub\\", "sub\\", ""},
      {"NAME", "", "NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folder_part(c.name), c.folder);
    EXPECT_EQ(name_part(c.name), c.leaf);
    EXPECT_EQ(name_part_start(c.name), c.folder.size());
  }
}

// Both spellings, as one table: the DOS name's host spelling, and what a search makes of the
// host name. A control byte in a DOS name is its glyph on the host (the resolver's treatment,
// which a search names back), never the raw byte (which a command line's text keeps).
TEST(DosName, SpellingsBothWays) {
  struct Case {
    std::string_view host;
    std::string_view dos;
    bool exact;
  };
  const Case cases[] = {
      {"REPORT.DOC", "REPORT.DOC", true},
      {"caf\xC3\xA9.txt", "caf\x82.txt", true},
      {"\xE2\x98\xBA.txt", "\x01.txt", true},     // the glyph of 01h
      {"\xE2\x8C\x82", "\x7F", true},              // the glyph of 7Fh
      {"\x01.txt", "?.txt", false},                // a raw control byte has no DOS spelling
      {"\x7F", "?", false},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt", false},  // characters the code page lacks
      {"bad\xFF\xFE.txt", "bad??.txt", false},            // bytes that are no UTF-8
      {"cut\xE6\x97.txt", "cut?.txt", false},             // a sequence broken off
      {"a\\b", "a?b", false},                             // a DOS name cannot hold these
      {"a:b", "a?b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host));
    const DosSpelling spelling = dos_spelling(c.host);
    EXPECT_EQ(spelling.name, c.dos);
    EXPECT_EQ(spelling.exact, c.exact);
    if (c.exact) {
      EXPECT_EQ(host_spelling(c.dos), c.host);
    }
  }
}

// The readers of quoted words differed in their separators, in "+" and in keeping the quotes.
TEST(QuotedWords, EachReadersRules) {
  struct Case {
    std::string_view line;
    WordRules rules;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {R"( a,b;c=d "e f" "")", {" \t,;="}, {"a", "b", "c", "d", "e f", ""}},
      {R"(a,b "c d)", {" \t"}, {"a,b", "c d"}},
      {R"(a+"b+c" + d)", {" \t,;", "+"}, {"a", "+", "b+c", "+", "d"}},
      {R"(x "y z" "")", {" \t,;=", {}, true}, {"x", "\"y z\"", "\"\""}},
      {"", {" "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(split_quoted_words(c.line, c.rules), c.words);
  }
}

}  // namespace
}  // namespace dos
