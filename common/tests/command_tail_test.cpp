// A program started from a host shell must see the words it was given: the tail rebuilt from
// argv splits back into the same parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/parameters.h"
#include "dos/command_tail.h"

namespace common {
namespace {

std::vector<std::string> round_trip(const std::vector<std::string_view>& words) {
  ParameterList list;
  list.split(dos::build_command_tail(words));
  std::vector<std::string> out;
  for (int n = 1; n <= list.count(); ++n) out.emplace_back(list[n].view());
  return out;
}

TEST(CommandTail, SplitsBackIntoTheSameWords) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"1", "1", "23", "80", "D"},
      {"a b", "c,d", "e;f", "g\th"},
      {"", "x", ""},
      {"\"quoted\"", "it's", "'single'"},
      {"say \"hi\"", "don't stop"},
      {"caf\xC3\xA9"},  // UTF-8 from the host arrives as code page 437
  };
  for (const auto& words : cases) {
    std::vector<std::string> expected;
    for (auto w : words) expected.emplace_back(w == "caf\xC3\xA9" ? "caf\x82" : w);
    EXPECT_EQ(round_trip(words), expected);
  }
}

TEST(CommandTail, BuildsTheTailDosPasses) {
  std::vector<std::string_view> words = {"1", "1", "23", "80"};
  EXPECT_EQ(dos::build_command_tail(words), " 1 1 23 80");
  EXPECT_EQ(dos::build_command_tail({}), "");
}

TEST(CommandTail, IsCutToTheLongestTail) {
  std::string long_word(300, 'w');
  std::vector<std::string_view> words(40, "word");
  words.push_back(long_word);
  EXPECT_EQ(dos::build_command_tail(words).size(), dos::kMaxCommandTail);
}

}  // namespace
}  // namespace common
