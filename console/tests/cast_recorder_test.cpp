/*
 * Checks the recorder by having it write into a pipe and parsing each line it wrote as JSON. The
 * first line is a header with version, size and an optional timestamp. Each output or resize then
 * adds one three-element event, and event times never decrease. cast_timestamp must parse a
 * decimal string and otherwise fall back to the current time.
 */
#include "console/cast_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace console {
namespace {

// The lines a recorder wrote, read back through a pipe once it is gone.
template <typename Record>
std::vector<nlohmann::json> recorded(std::optional<long long> timestamp, Record record) {
  // Everything is written before anything is read, so a recording must fit in the pipe's buffer or
  // the writer would block.
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  {
    CastRecorder recorder(ends[1], 80, 25, timestamp);
    record(recorder);
  }
  std::string text;
  char buffer[4096];
  // The loop ends only when read returns zero or an error, which needs every write end closed; the
  // scope above has already ended the recorder.
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  // A line that is not valid JSON makes parse throw, which fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(CastRecorder, WritesTheHeaderThenOutputAndSizesInOrder) {
  const auto lines = recorded(1700000000, [](CastRecorder& recorder) {
    recorder.output("\x1b[1;1HA\u2500");
    recorder.output("");
    recorder.output("\xff ok");
    recorder.resized(100, 30);
    recorder.output("\a");
  });
  // Header plus four events: the empty output adds no line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"version", 2}, {"width", 80}, {"height", 25}, {"timestamp", 1700000000}}));
  const std::vector<std::pair<std::string, std::string>> events = {
      {"o", "\x1b[1;1HA\u2500"}, {"o", "\uFFFD ok"}, {"r", "100x30"}, {"o", "\a"}};
  double last = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& line = lines[i + 1];
    ASSERT_EQ(line.size(), 3u) << line;
    EXPECT_EQ(line[1], events[i].first);
    EXPECT_EQ(line[2], events[i].second);
    EXPECT_GE(line[0].get<double>(), last);
    last = line[0].get<double>();
  }
}

TEST(CastRecorder, HeaderWithoutATimeWhenNoneIsGiven) {
  const auto lines = recorded(std::nullopt, [](CastRecorder&) {});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].contains("timestamp"));
}

TEST(CastRecorder, TimestampFromSourceDateEpochElseNow) {
  EXPECT_EQ(cast_timestamp("1234567890"), 1234567890);
  // Taken before the calls, so any fallback to the current time must be at least this.
  const long long now = std::time(nullptr);
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "12x", "-5"}) {
    // value_or(0) makes a missing timestamp fail the comparison.
    EXPECT_GE(cast_timestamp(unusable).value_or(0), now) << (unusable ? unusable : "unset");
  }
}

}  // namespace
}  // namespace console
