// The batch file reader on any bytes, a line at a time from where the last one ended, read in
// pieces of any size and with short reads, and every line through what the interpreter does
// with a line before it runs: the statement, the parameter expansion, IF and FOR, the prompt.
// Whatever the pieces, the lines are those a whole read gives; no line holds a line end or the
// end mark, nothing grows past its bound, each line moves the reader on, and a label line is
// found by a search from the start at that line or one before it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/batch_script.h"
#include "command/batch_syntax.h"
#include "command/prompt.h"

namespace {

// Reads the file from memory; `short_by` makes every read stop short of what was asked.
command::ReadAt memory_reader(std::string_view file, std::size_t short_by) {
  return [file, short_by](std::uint64_t offset, std::span<char> into) -> std::optional<std::size_t> {
    if (offset > file.size()) return std::nullopt;
    std::size_t wanted = into.size();
    if (wanted > 1 && short_by > 0) wanted -= std::min(short_by, wanted - 1);
    const std::string_view rest = file.substr(offset, wanted);
    std::copy(rest.begin(), rest.end(), into.begin());
    return rest.size();
  };
}

std::vector<command::BatchLine> all_lines(const command::ReadAt& read, std::size_t piece) {
  std::vector<command::BatchLine> lines;
  std::uint64_t offset = 0;
  for (;;) {
    std::optional<command::BatchLine> line = command::read_batch_line(read, offset, piece);
    if (!line) std::abort();  // the memory never fails a read within the file
    if (line->kind == command::BatchLine::Kind::kEnd) {
      if (line->next != offset) std::abort();
      return lines;
    }
    if (line->next <= offset) std::abort();
    offset = line->next;
    lines.push_back(std::move(*line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::size_t short_by = data[1] % 8;
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::vector<command::BatchLine> whole =
      all_lines(memory_reader(file, 0), file.size() + command::kBatchReadSize);
  const std::vector<command::BatchLine> pieces = all_lines(memory_reader(file, short_by), piece);
  if (whole.size() != pieces.size()) std::abort();

  const std::vector<std::string> parameters = {"%0", "one", "%%", ""};
  const command::EnvironmentLookup lookup =
      [](std::string_view name) -> std::optional<std::string> {
    if (name.size() % 2 == 0) return std::nullopt;
    return std::string(name) + std::string(name);
  };
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const command::BatchLine& line = whole[i];
    if (line.kind != pieces[i].kind || line.text != pieces[i].text ||
        line.next != pieces[i].next) {
      std::abort();
    }
    if (line.kind == command::BatchLine::Kind::kTooLong) {
      if (!line.text.empty()) std::abort();
      continue;
    }
    if (line.text.size() > command::kMaxBatchLine) std::abort();
    if (line.text.find_first_of("\n\x1a") != std::string::npos) std::abort();
    const command::BatchStatement statement = command::parse_batch_statement(line.text);
    if (statement.label) {
      std::string_view defined = line.text;
      while (!defined.empty() && defined.find_first_of(" \t@") == 0) defined.remove_prefix(1);
      const std::string_view label = command::label_argument(defined);
      if (!label.empty()) {
        bool found = false;
        for (std::size_t j = 0; j <= i && !found; ++j) {
          found = whole[j].kind == command::BatchLine::Kind::kLine &&
                  command::defines_label(whole[j].text, label);
        }
        if (!found) std::abort();
      }
    }
    const std::optional<std::string> expanded =
        command::expand_batch_line(line.text, parameters, lookup);
    if (!expanded) continue;
    if (expanded->size() > command::kMaxBatchLine) std::abort();
    if (auto parsed = command::parse_if(*expanded)) {
      if (parsed->command.size() > expanded->size()) std::abort();
    }
    if (auto parsed = command::parse_for(*expanded)) {
      if (parsed->command.empty()) std::abort();
      for (const std::string& value : parsed->set) {
        command::substitute_for_variable(parsed->command, parsed->variable, value);
      }
    }
    static_cast<void>(command::batch_parameters(line.text));
    static_cast<void>(command::prompt_text(line.text, command::PromptFacts{"C:\\", {}, {}}));
  }
  return 0;
}
