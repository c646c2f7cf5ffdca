// MORE's count of rows, byte by byte as the screen's console driver moves its cursor.
#include "command/more_filter.h"

namespace command {

namespace {

constexpr int kTabStop = 8;

}  // namespace

void Pager::make_room() {
  if (rows_ < screen_.rows - 1) return;
  rows_ = 0;
  if (!pausing_) return;
  shown_.append(kMorePrompt);
  out_(shown_);
  shown_.clear();
  pausing_ = wait_.wait_for_key();
  shown_.append("\r\n");
  column_ = 0;
}

void Pager::put(char c) {
  make_room();
  shown_.push_back(c);
  if (++column_ == screen_.columns) {
    column_ = 0;
    ++rows_;
  }
}

void Pager::end_line() {
  make_room();
  shown_.append("\r\n");
  column_ = 0;
  ++rows_;
}

void Pager::show(TextSource& text) {
  LineReader reader(text);
  while (const std::optional<std::string_view> line = reader.next_line()) {
    for (const char c : *line) {
      switch (c) {
        case '\t':
          do put(' '); while (column_ % kTabStop != 0);
          break;
        case '\r':
          shown_.push_back(c);
          column_ = 0;
          break;
        case '\b':
          shown_.push_back(c);
          if (column_ > 0) --column_;
          break;
        case '\a':
          shown_.push_back(c);
          break;
        default:
          put(c);
      }
    }
    end_line();
    // A line at a time, so what a slow source gives is seen as it comes.
    out_(shown_);
    shown_.clear();
  }
}

}  // namespace command
