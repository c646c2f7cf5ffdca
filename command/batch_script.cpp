// Batch file lines, labels and parameter expansion: no I/O, so any bytes can be fed in.
#include "command/batch_script.h"

#include <algorithm>

#include "common/text.h"
#include "dos/command_tail.h"

namespace command {

namespace {

// Only space and TAB count as blanks here; the wider separator set below is for parameters and
// GOTO arguments.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// These separators split a batch file's parameters and end a label, so ",", ";" and "=" behave
// like blanks in both.
constexpr std::string_view kSeparators = " \t,;=";

bool is_separator(char c) { return kSeparators.find(c) != std::string_view::npos; }
// A label also stops at "+", "|", "<" and ">", so ":END>NUL" defines "END".
bool ends_label(char c) { return is_separator(c) || c == '+' || c == '|' || c == '<' || c == '>'; }

// Only this many characters of a label are compared: "LOOPLONGER" and "LOOPLONG" name the same
// label.
constexpr std::size_t kLabelLength = 8;

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// The label a ":" line defines, or an empty view.
std::string_view label_of_line(std::string_view line) {
  // Blanks and "@" may come in any mix before the colon: " @ :loop" gives "loop".
  line = skip_blanks(line);
  while (!line.empty() && (line.front() == '@' || is_blank(line.front()))) line.remove_prefix(1);
  // An empty view means no label, and defines_label refuses it, so a lone ":" defines nothing.
  if (line.empty() || line.front() != ':') return {};
  line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !ends_label(line[end])) ++end;
  return line.substr(0, end);
}

bool same_label(std::string_view a, std::string_view b) {
  return common::text_equal_nocase(a.substr(0, kLabelLength), b.substr(0, kLabelLength));
}

}  // namespace

// Reads from `offset` until an LF, a 1Ah or a zero-byte read. For "ECHO HI\r\n" at 0, the LF is at
// index 8, the part is "ECHO HI\r", finish(9) drops the CR and the next line starts at 9.
std::optional<BatchLine> read_batch_line(const ReadAt& read, std::uint64_t offset,
                                         std::size_t piece) {
  BatchLine line;
  // At least one byte is asked for, because a zero-size buffer would read 0 and look like the end
  // of the file.
  std::vector<char> bytes(std::max<std::size_t>(piece, 1));
  // Once set, later pieces are only scanned for the line end, so the next line still starts right
  // after the overlong one.
  bool too_long = false;
  std::uint64_t at = offset;
  // A CR may stand before the LF beyond the limit.
  constexpr std::size_t kKept = kMaxBatchLine + 1;
  // The CR is cut before the length test, so 1024 characters followed by CR LF stay a kLine, while
  // 1025 characters followed by CR LF are kTooLong.
  const auto finish = [&](std::uint64_t next) {
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    line.kind = too_long || line.text.size() > kMaxBatchLine ? BatchLine::Kind::kTooLong
                                                             : BatchLine::Kind::kLine;
    if (line.kind == BatchLine::Kind::kTooLong) line.text.clear();
    line.next = next;
    return line;
  };
  for (;;) {
    // A read may return fewer bytes than asked for; the loop carries on from where that piece
    // ended.
    const std::optional<std::size_t> got = read(at, bytes);
    if (!got) return std::nullopt;
    const std::string_view chunk(bytes.data(), std::min(*got, bytes.size()));
    const std::size_t stop = chunk.find_first_of("\n\x1a");
    const std::string_view part = chunk.substr(0, stop);
    if (!too_long) {
      // The test comes before the append, so once the kept text would pass kKept, everything kept
      // so far is dropped.
      too_long = line.text.size() + part.size() > kKept;
      if (too_long) {
        line.text.clear();
      } else {
        line.text.append(part);
      }
    }
    if (stop != std::string_view::npos) {
      const bool end_mark = chunk[stop] == '\x1a';
      const std::uint64_t end = at + stop;
      // The text ends at the mark: the next read starts on it and finds nothing more.
      if (end_mark && end == offset) return BatchLine{BatchLine::Kind::kEnd, {}, offset};
      // For "A\x1a" at 0, the mark is at 1, so the line is "A" with next 1; the call at 1 finds
      // the mark at its own offset and returns kEnd.
      return finish(end_mark ? end : end + 1);
    }
    if (chunk.empty()) {
      // No bytes at the line's start means end of file: kEnd, with next left at the offset.
      if (at == offset) return BatchLine{BatchLine::Kind::kEnd, {}, offset};
      return finish(at);  // the last line may lack its line end
    }
    at += chunk.size();
  }
}

bool defines_label(std::string_view line, std::string_view label) {
  const std::string_view defined = label_of_line(line);
  // An empty label matches nothing, so "GOTO" with no argument finds no line.
  return !label.empty() && !defined.empty() && same_label(defined, label);
}

// "  :end extra" gives "end"; leading ",", ";" and "=" are skipped as well as blanks.
std::string_view label_argument(std::string_view arguments) {
  while (!arguments.empty() && is_separator(arguments.front())) arguments.remove_prefix(1);
  if (!arguments.empty() && arguments.front() == ':') arguments.remove_prefix(1);
  std::size_t end = 0;
  while (end < arguments.size() && !ends_label(arguments[end])) ++end;
  return arguments.substr(0, end);
}

BatchStatement parse_batch_statement(std::string_view line) {
  BatchStatement statement;
  line = skip_blanks(line);
  // Any number of "@", with blanks between them, marks the line silent: "@ @ :x" is a silent label
  // line.
  while (!line.empty() && line.front() == '@') {
    statement.silent = true;
    line = skip_blanks(line.substr(1));
  }
  statement.label = !line.empty() && line.front() == ':';
  // A label line leaves `command` empty.
  if (!statement.label) statement.command = std::string(line);
  return statement;
}

// One pass from left to right: a value put into the output is never expanded again, so a parameter
// holding "%PATH%" stays as written.
std::optional<std::string> expand_batch_line(std::string_view line,
                                             std::span<const std::string> parameters,
                                             const EnvironmentLookup& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    // Checking inside the loop stops a runaway expansion early; the final check covers the last
    // thing appended.
    if (out.size() > kMaxBatchLine) return std::nullopt;
    const char c = line[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone "%" at the end is dropped
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      i += 2;
    } else if (next >= '0' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '0');
      if (index < parameters.size()) out += parameters[index];
      i += 2;
    } else {
      // The name runs to the next "%", so "%PATH%" looks up "PATH".
      const std::size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) {
        ++i;  // no closing "%": the "%" alone goes
        continue;
      }
      const std::string_view name = line.substr(i + 1, close - i - 1);
      // Without a lookup, every "%NAME%" expands to nothing.
      if (lookup) {
        if (std::optional<std::string> value = lookup(name)) out += *value;
      }
      i = close + 1;
    }
  }
  if (out.size() > kMaxBatchLine) return std::nullopt;
  return out;
}

std::vector<std::string> batch_parameters(std::string_view tail) {
  return dos::split_quoted_words(tail, {kSeparators, {}, true});
}

}  // namespace command
