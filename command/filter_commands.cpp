// FIND, SORT and MORE as the interpreter carries them out: their inputs (the files named, a
// file or pipe on standard input, the console), their output through the shell, and MORE's
// wait for a key. What they do to the text is in find_filter, sort_filter and more_filter.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/arguments.h"
#include "command/filters.h"
#include "command/find_filter.h"
#include "command/line_editor.h"
#include "command/more_filter.h"
#include "command/sort_filter.h"
#include "common/breaks.h"
#include "common/files.h"
#include "dos/dos_files.h"
#include "dos/file_handle.h"
#include "screen/screen_types.h"

namespace command {

namespace {

constexpr std::array<Builtin, 3> kFilters = {{
    {"FIND", command_find},
    {"SORT", command_sort},
    {"MORE", command_more},
}};
// Their files in DOS's own folder, in the same order.
constexpr std::array<std::string_view, 3> kFilterFiles = {"FIND.EXE", "SORT.EXE", "MORE.COM"};

// A file or a pipe, read a piece at a time; a break typed meanwhile ends the command at each
// piece, as it ends TYPE. A read the host refuses ends the text.
class HandleText final : public TextSource {
 public:
  HandleText(common::Run& run, dos::Handle handle) : run_(run), handle_(handle) {}
  std::size_t read(std::span<char> into) override {
    common::check_console_break(run_);
    const dos::DosResult<std::size_t> got = dos::read_handle(
        handle_, {reinterpret_cast<std::uint8_t*>(into.data()), into.size()});
    return got ? *got : 0;
  }

 private:
  common::Run& run_;
  dos::Handle handle_;
};

// The console: lines as typed through DOS's line editor, each with CR LF. A Ctrl-C ends the
// command as a break.
class ConsoleText final : public TextSource {
 public:
  explicit ConsoleText(Shell& shell) : shell_(shell) {}
  std::size_t read(std::span<char> into) override {
    if (taken_ == typed_.size()) {
      std::optional<std::string> line = editor_.read_line(shell_);
      if (!line) {
        if (shell_.run().machine.keyboard.input_ended()) return 0;
        // The editor has shown "^C".
        throw common::ProgramEnd{0, common::EndKind::kBreak};
      }
      typed_ = std::move(*line);
      typed_.append("\r\n");
      taken_ = 0;
    }
    const std::size_t n = std::min(into.size(), typed_.size() - taken_);
    std::copy_n(typed_.begin() + static_cast<std::ptrdiff_t>(taken_), n, into.begin());
    taken_ += n;
    return n;
  }

 private:
  Shell& shell_;
  LineEditor editor_;
  std::string typed_;
  std::size_t taken_ = 0;
};

std::unique_ptr<TextSource> standard_input(Shell& shell) {
  if (shell.run().machine.keyboard.standard_input_is_console()) {
    return std::make_unique<ConsoleText>(shell);
  }
  return std::make_unique<HandleText>(shell.run(), dos::kStandardInput);
}

TextSink printer(Shell& shell) {
  return [&shell](std::string_view text) { shell.print(text); };
}

void print_not_found(Shell& shell, std::string_view name) {
  shell.print_line(std::string("File not found - ").append(name));
}

// Hands each file a name stands for to `each`, with the name to show: with wildcards each
// match in the folder's order, by its DOS name in upper case (its folder as typed); else the
// one file, by the name as typed in upper case; CON is the console. Says "File not found" for
// a name that stands for no file it can read, and answers false then.
template <typename Each>
bool each_file(Shell& shell, std::string_view name, bool wildcards, Each&& each) {
  common::Run& run = shell.run();
  if (is_device(name, "CON")) {
    ConsoleText console(shell);
    each(dos_spelling(name), static_cast<TextSource&>(console));
    return true;
  }
  std::vector<std::pair<std::string, dos::HostName>> files;
  if (!has_wildcard(name)) {
    dos::DosResult<dos::HostName> resolved = run.files.names.resolve(name);
    if (resolved && resolved->exists) files.emplace_back(dos_spelling(name), *resolved);
  } else if (wildcards) {
    for (std::optional<std::string_view> match = common::find_first(run, name); match;
         match = common::find_next(run)) {
      files.emplace_back(dos_spelling(*match), run.files.search.host_name());
    }
  }
  if (files.empty()) {
    print_not_found(shell, dos_spelling(name));
    return false;
  }
  bool all = true;
  for (const auto& [shown, host] : files) {
    const dos::DosResult<dos::OpenFile> opened = dos::open_file(host, dos::Access::kRead);
    if (!opened) {
      print_not_found(shell, shown);
      all = false;
      continue;
    }
    const dos::FileHandle file(opened->handle);
    HandleText text(run, file.get());
    each(shown, static_cast<TextSource&>(text));
  }
  return all;
}

bool no_switch(std::string_view) { return false; }

// "-- More --" waits for any key; a Ctrl-C ends MORE as a break.
class KeyWait final : public PageWait {
 public:
  explicit KeyWait(Shell& shell) : shell_(shell) {}
  bool wait_for_key() override {
    if (shell_.read_key_or_break()) return true;
    if (shell_.run().machine.keyboard.input_ended()) return false;
    common::end_by_break(shell_.run());
  }

 private:
  Shell& shell_;
};

}  // namespace

const Builtin* filter_named(std::string_view name) {
  for (std::size_t i = 0; i < kFilters.size(); ++i) {
    if (dos::equal_ignoring_case(name, kFilters[i].name) ||
        dos::equal_ignoring_case(name, kFilterFiles[i])) {
      return &kFilters[i];
    }
  }
  return nullptr;
}

std::uint8_t command_find(Shell& shell, std::string_view arguments) {
  const FindCommand command = parse_find(arguments);
  if (!command.error.empty()) {
    shell.print_line(command.error);
    return kFindError;
  }
  const TextSink out = printer(shell);
  std::uint64_t picked = 0;
  if (command.files.empty()) {
    const std::unique_ptr<TextSource> input = standard_input(shell);
    picked = find_lines(command.options, *input, out);
    if (command.options.count) shell.print_line(std::to_string(picked));
    return picked > 0 ? kFindPicked : kFindNone;
  }
  bool whole = true;
  for (const std::string& name : command.files) {
    whole = each_file(shell, name, true, [&](const std::string& shown, TextSource& text) {
              std::string header("\r\n---------- ");
              header.append(shown);
              if (!command.options.count) shell.print_line(header);
              const std::uint64_t found = find_lines(command.options, text, out);
              if (command.options.count) {
                shell.print_line(header.append(": ").append(std::to_string(found)));
              }
              picked += found;
            }) && whole;
  }
  if (!whole) return kFindError;
  return picked > 0 ? kFindPicked : kFindNone;
}

std::uint8_t command_sort(Shell& shell, std::string_view arguments) {
  const SortCommand command = parse_sort(arguments);
  if (!command.error.empty()) {
    shell.print_line(command.error);
    return kFailed;
  }
  const TextSink out = printer(shell);
  if (command.file.empty()) {
    const std::unique_ptr<TextSource> input = standard_input(shell);
    sort_lines(command.options, *input, out);
    return kSucceeded;
  }
  // One file, as DOS's SORT takes: a wildcard names none.
  const bool found = each_file(shell, command.file, false, [&](const std::string&, TextSource& text) {
    sort_lines(command.options, text, out);
  });
  return found ? kSucceeded : kFailed;
}

std::uint8_t command_more(Shell& shell, std::string_view arguments) {
  std::vector<std::string> names;
  for (const std::string& word : split_words(arguments)) {
    const WordSwitches taken = take_word_switches(word, no_switch);
    if (!taken.unknown.empty()) {
      shell.print_line(invalid_switch(taken.unknown));
      return kFailed;
    }
    if (!taken.name.empty()) names.push_back(taken.name);
  }
  const TextSink out = printer(shell);
  KeyWait wait(shell);
  Pager pager(ScreenSize{screen::kModeRows, screen::kColumns}, out, wait);
  const bool on_screen = shell.run().machine.console.output_is_screen();
  // Into a file or a pipe nobody reads along: the text goes on whole, without pauses.
  auto show = [&](const std::string&, TextSource& text) {
    if (on_screen) {
      pager.show(text);
      return;
    }
    LineReader reader(text);
    std::string line_shown;
    while (const std::optional<std::string_view> line = reader.next_line()) {
      out(line_shown.assign(*line).append("\r\n"));
    }
  };
  if (names.empty()) {
    const std::unique_ptr<TextSource> input = standard_input(shell);
    show({}, *input);
    return kSucceeded;
  }
  bool all = true;
  for (const std::string& name : names) all = each_file(shell, name, true, show) && all;
  return all ? kSucceeded : kFailed;
}

}  // namespace command
