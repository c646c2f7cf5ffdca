// Texts, the parameter list and numbers: tables of the cases the programs rely on.
#include <gtest/gtest.h>

#include <string>

#include "common/numbers.h"
#include "common/parameters.h"
#include "common/run.h"
#include "common/text.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

TEST(SplitParameters, CutsTheTailLikeDos) {
  struct Case {
    std::string tail;
    std::vector<std::string> words;
  };
  // Blanks, commas, semicolons and tabs separate words. A word opening with " or ' runs to the
  // same quote and keeps the other kind inside. A quote inside a word is kept, and an unclosed
  // quote runs to the end. "" is an empty parameter, a closing quote ends a word, and a CR ends
  // the tail.
  const Case cases[] = {
      {"  a,b;;c\t\"d e\"", {"a", "b", "c", "d e"}},
      {"'x\"y'z", {"x\"y", "z"}},
      {"ab\"cd", {"ab\"cd"}},
      {"\"abc", {"abc"}},
      {"\"\"", {""}},
      {"\"\" x", {"", "x"}},
      {"", {}},
      {" one two\rthree", {"one", "two"}},
      {"'a b'\"c,d\"", {"a b", "c,d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    ParameterList list;
    list.split(c.tail);
    ASSERT_EQ(list.count(), static_cast<int>(c.words.size()));
    // Slots beyond the count read as empty texts.
    for (int n = 1; n <= ParameterList::kSlots; ++n) {
      std::string expected = n <= list.count() ? c.words[static_cast<std::size_t>(n - 1)] : "";
      EXPECT_EQ(std::string(list[n].view()), expected) << "%" << n;
    }
  }
}

TEST(SplitParameters, KeepsTwentySlotsAndDropsTheRest) {
  std::string tail;
  for (int i = 1; i <= 30; ++i) tail += " w" + std::to_string(i);
  ParameterList list;
  // Words past the twentieth are dropped, and slot 0 stays empty.
  list.split(tail);
  EXPECT_EQ(list.count(), 20);
  EXPECT_EQ(list[20].view(), "w20");
  EXPECT_TRUE(list[21].empty());
  EXPECT_TRUE(list[0].empty());
}

TEST(SplitParameters, AFullTailFitsOneParameter) {
  std::string word(126, 'x');
  ParameterList list;
  // The 126-character word fills the whole tail after its blank and must come back whole.
  list.split(" " + word);
  EXPECT_EQ(list[1].view(), word);
}

TEST(Text, NeverGrowsPastItsCapacity) {
  // Text cuts silently at kCapacity, both on construction and on append.
  Text t(std::string(200, 'a'));
  EXPECT_EQ(t.size(), Text::kCapacity);
  text_append("more", t);
  EXPECT_EQ(t.size(), Text::kCapacity);
  Text self = "abc";
  // Appending a text to itself must read the source before it grows, so "abc" becomes "abcabc".
  text_append(self, self);
  EXPECT_EQ(self.view(), "abcabc");
}

TEST(Text, Operations) {
  // The length stops at the first CR or NUL.
  EXPECT_EQ(text_length("AB\rC"), 2u);
  EXPECT_EQ(text_length(std::string_view("AB\0C", 4)), 2u);
  Text len = "hello";
  // length_as_text replaces the text with the decimal count of its characters, so "hello" gives
  // "5".
  length_as_text(len);
  EXPECT_EQ(len.view(), "5");

  EXPECT_TRUE(text_equal_nocase("Yes", "YES"));
  // Only ASCII letters fold, and bytes above 127 compare as they are.
  EXPECT_FALSE(text_equal_nocase("\x82", "\x90"));  // accented letters do not fold
  EXPECT_FALSE(text_equal("Yes", "YES"));
  EXPECT_FALSE(text_equal_nocase("YE", "YES"));

  Text mixed = "aZ\x82{@";
  text_upper(mixed);
  EXPECT_EQ(mixed.view(), "AZ\x82{@");
  text_lower(mixed);
  EXPECT_EQ(mixed.view(), "az\x82{@");
}

TEST(Numbers, ParseNumber) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Leading spaces are skipped but a tab is not. One optional sign must touch the digits, and
  // digits stop at the first other character. Values wrap modulo 2^32 read as signed, so
  // 4294967297 = 2^32 + 1 gives 1 and 2147483648 gives INT32_MIN.
  const Case cases[] = {
      {" 42", 42},           {"12abc", 12},          {"abc", 0},
      {"-", 0},              {"+-5", 0},             {"- 5", 0},
      {"4294967297", 1},     {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN},
      {"\t7", 0},            {"+7", 7},              {"", 0},
      {"99999999999999999999", 1661992959},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_number(c.text), c.value);
  }
}

TEST(Numbers, FormatNumber) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {-1, "-1"}, {1'000'000'000, "1000000000"}, {INT32_MIN, "-2147483648"},
      {INT32_MAX, "2147483647"}, {305, "305"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text(c.value).view(), c.text);
}

TEST(Numbers, Arithmetic) {
  using Op = void (*)(std::string_view, Text&);
  struct Case {
    const char* name;
    Op op;
    const char* first;
    const char* second;
    const char* result;
  };
  // Each op works on second and first and stores the result into second. Subtract gives 8 − 50 =
  // −42, divide gives −7 / 2 = −3 truncated toward zero, and the remainder takes the sign of the
  // dividend. Division by zero gives −1, or 1 for a negative dividend, with remainder 0. INT32_MIN
  // / −1 wraps to itself.
  const Case cases[] = {
      {"add", number_add, "2", "40", "42"},
      {"add wraps", number_add, "1", "2147483647", "-2147483648"},
      {"subtract", number_subtract, "50", "8", "-42"},
      {"multiply wraps", number_multiply, "65536", "65536", "0"},
      {"divide", number_divide, "2", "-7", "-3"},
      {"divide negative divisor", number_divide, "-2", "7", "-3"},
      {"remainder", number_remainder, "2", "-7", "-1"},
      {"remainder negative divisor", number_remainder, "-2", "7", "1"},
      {"divide by zero", number_divide, "0", "5", "-1"},
      {"divide zero by zero", number_divide, "0", "0", "-1"},
      {"divide negative by zero", number_divide, "0", "-5", "1"},
      {"remainder by zero", number_remainder, "0", "5", "0"},
      {"divide smallest by -1", number_divide, "-1", "-2147483648", "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text second = c.second;
    c.op(c.first, second);
    EXPECT_EQ(second.view(), c.result);
  }
}

TEST(Numbers, ComparisonsSetTheLastExitCode) {
  using Op = void (*)(common::Run&, std::string_view, std::string_view);
  struct Case {
    const char* name;
    Op op;
    const char* first;
    const char* second;
    std::uint16_t code;
  };
  // The result lands in last_exit_code as 1 or 0, and the preset 7 shows that both are written.
  // Less on −1 and 2147483647 reports 0, as if from the wrapped difference 2147483647 − (−1). Text
  // that is no number reads as 0.
  const Case cases[] = {
      {"less holds", number_less, "1", "2", 1},
      {"less equal", number_less, "2", "2", 0},
      {"less wraps", number_less, "-1", "2147483647", 0},
      {"greater holds", number_greater, "3", "2", 1},
      {"greater equal", number_greater, "2", "2", 0},
      {"greater or equal on equal", number_greater_or_equal, "2", "2", 1},
      {"greater or equal below", number_greater_or_equal, "1", "2", 0},
      {"text that is no number reads as 0", number_greater, "21", "x", 1},
  };
  testkit::TestMachine tm;
  common::Run run(tm.machine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.last_exit_code = 7;
    c.op(run, c.first, c.second);
    EXPECT_EQ(run.last_exit_code, c.code);
  }
}

TEST(Run, ExitCodesAndTheLastExitCodeAsText) {
  struct Case {
    const char* text;
    std::uint8_t code;
  };
  // The exit code is the parsed number's low 8 bits: 256 gives 0, while 511 and −1 give 255. Empty
  // or non-numeric text gives 0.
  const Case cases[] = {{"256", 0}, {"-1", 255}, {"2", 2}, {"", 0}, {"x", 0}, {"511", 255}};
  testkit::TestMachine tm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The lambda captures nothing, so it cannot see the loop variable, and the current text
    // reaches it through this static.
    static const char* code_text;
    code_text = c.text;
    ProgramEnd end = execute(tm.machine, "", [](common::Run& run) { exit_with_code(run, code_text); });
    EXPECT_EQ(end.exit_code, c.code);
    EXPECT_EQ(end.kind, EndKind::kNormal);
  }
  // A program that returns without calling exit_with_code ends with code 0.
  EXPECT_EQ(execute(tm.machine, "", [](common::Run&) {}).exit_code, 0);

  common::Run run(tm.machine);
  run.last_exit_code = 0xFFFF;
  Text text;
  // The last exit code is written as an unsigned 16-bit number.
  last_exit_code_as_text(run, text);
  EXPECT_EQ(text.view(), "65535");
}

}  // namespace
}  // namespace common
