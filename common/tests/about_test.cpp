// What a command tail asks of a program, and the answers the build made from the manual pages.
#include <gtest/gtest.h>

#include <string>

#include "common/about.h"

namespace common {
namespace {

TEST(About, OnlyATailOfTheOneWordAsks) {
  struct Case {
    std::string tail;
    Question question;
  };
  const Case cases[] = {
      {" --help", Question::kUsage},
      {"--version", Question::kVersion},
      {"\t--help  \r", Question::kUsage},
      {" --help\rmore", Question::kUsage},
      {" /?", Question::kSlashQuestion},
      {" --help x", Question::kNone},
      {" x --version", Question::kNone},
      {" --HELP", Question::kNone},
      {" \"--help\"", Question::kNone},
      {" -h", Question::kNone},
      {"", Question::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(question_in(c.tail), c.question);
  }
}

TEST(About, AnswersFromTheManualPages) {
  const ProgramAbout* framlo = program_about("framlo");
  ASSERT_NE(framlo, nullptr);
  EXPECT_EQ(answer(*framlo, Question::kUsage),
            "Usage: framlo R1 C1 R2 C2 [S|D]\n"
            "       framlo --help\n"
            "       framlo --version\n"
            "Draw a single or double line frame on the screen.\n"
            "The manual page: man framlo\n");
  EXPECT_EQ(answer(*framlo, Question::kVersion),
            "framlo (dosdeck) " + std::string(suite_version()) + "\n");
  // /? is the interpreter's alone: to the other programs it is a parameter.
  EXPECT_EQ(answer(*framlo, Question::kSlashQuestion), std::nullopt);
  const ProgramAbout* interpreter = program_about("dosdeck-command");
  ASSERT_NE(interpreter, nullptr);
  EXPECT_EQ(answer(*interpreter, Question::kSlashQuestion),
            answer(*interpreter, Question::kUsage));
  EXPECT_EQ(program_about("command"), nullptr);
}

}  // namespace
}  // namespace common
