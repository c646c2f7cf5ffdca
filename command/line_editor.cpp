// Line editing with the template and the recalled lines. Each typed byte's echo width is kept
// (a control byte shows as "^X"), so Backspace and a recall erase exactly what is shown.
#include "command/line_editor.h"

#include <utility>

namespace command {

namespace {

constexpr screen::KeyCode kF3 = 0x3D00;
// DOS's key for the end-of-text mark, Ctrl-Z, which ends what is typed to a filter.
constexpr screen::KeyCode kF6 = 0x4000;

std::string echo_form(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20 && c != '\t') return {'^', static_cast<char>(byte + '@')};
  return {c};
}

void erase(Shell& shell, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) shell.print("\b \b");
}

}  // namespace

void LineEditor::add(Shell& shell, std::string& line, std::vector<std::size_t>& widths, char c) {
  if (line.size() >= kMaxLine) {
    shell.print("\a");
    too_long_ = true;
    return;
  }
  const std::string form = echo_form(c);
  line += c;
  widths.push_back(form.size());
  shell.print(form);
}

void LineEditor::replace(Shell& shell, std::string& line, std::vector<std::size_t>& widths,
                         const std::string& with) {
  too_long_ = false;
  while (!widths.empty()) {
    erase(shell, widths.back());
    widths.pop_back();
  }
  line.clear();
  for (char c : with) add(shell, line, widths, c);
}

std::optional<std::string> LineEditor::read_line(Shell& shell) {
  std::string line;
  std::vector<std::size_t> widths;
  std::size_t recalled = history_.size();
  too_long_ = false;
  for (;;) {
    const std::optional<screen::KeyCode> key = shell.read_key_or_break();
    if (!key) {
      if (shell.run().machine.keyboard.input_ended()) {
        // The last line of a file may lack its line end.
        if (line.empty()) return std::nullopt;
        shell.print("\r\n");
        break;
      }
      shell.print("^C\r\n");
      return std::nullopt;
    }
    const bool after_cr = std::exchange(after_cr_, false);
    switch (*key) {
      case '\n':
        if (after_cr) continue;
        [[fallthrough]];
      case screen::keys::kEnter:
        after_cr_ = *key == screen::keys::kEnter;
        shell.print("\r\n");
        break;
      case screen::keys::kBackspace:
        // Room made: what was refused is gone, and the line shown is the line.
        too_long_ = false;
        if (!line.empty()) {
          line.pop_back();
          erase(shell, widths.back());
          widths.pop_back();
        }
        continue;
      case screen::keys::kEsc:
        shell.print("\\\r\n");
        line.clear();
        widths.clear();
        too_long_ = false;
        continue;
      case screen::keys::kF1:
      case screen::keys::kRight:
        if (line.size() < template_.size()) add(shell, line, widths, template_[line.size()]);
        continue;
      case kF3:
        while (line.size() < template_.size() && line.size() < kMaxLine) {
          add(shell, line, widths, template_[line.size()]);
        }
        continue;
      case kF6:
        add(shell, line, widths, '\x1a');
        continue;
      case screen::keys::kDelete:
        // Skips the template's next character: the line stands that much further along it.
        if (line.size() < template_.size()) template_.erase(line.size(), 1);
        continue;
      case screen::keys::kUp:
        if (recalled > 0) replace(shell, line, widths, history_[--recalled]);
        continue;
      case screen::keys::kDown:
        if (recalled + 1 < history_.size()) {
          replace(shell, line, widths, history_[++recalled]);
        } else {
          recalled = history_.size();
          replace(shell, line, widths, "");
        }
        continue;
      default:
        if (*key <= 0xFF) add(shell, line, widths, static_cast<char>(*key));
        continue;
    }
    break;
  }
  template_ = line;
  if (!line.empty() && (history_.empty() || history_.back() != line)) {
    history_.push_back(line);
    if (history_.size() > kHistory) history_.erase(history_.begin());
  }
  return line;
}

}  // namespace command
