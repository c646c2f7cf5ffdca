// The teletype's text as lines. Bytes are collected and written at each flush (before a key wait,
// file work, a program started, and at the end), as a terminal would be drawn on: a whole screen
// is one write, never one call per line or per byte.
#include "host/text_lines.h"

#include <unistd.h>

#include "host/write_fully.h"
#include "screen/cp437.h"

namespace host {
namespace {

constexpr std::size_t kBufferSize = 16 * 1024;

// The first byte of a UTF-8 sequence, where a Backspace stops taking bytes back.
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

TextLines::TextLines(int fd, screen::cp437::Charset charset)
    : fd_(fd), charset_(charset), line_end_(isatty(fd) == 1 ? "\r\n" : "\n") {}

void TextLines::teletype(std::uint8_t ch) {
  switch (ch) {
    case 0x07:  // the bell has no text
    case 0x0D:  // a carriage return starts the same row again: the line goes on in the log
      return;
    case 0x0A:
      out_ += line_end_;
      blanks_ = 0;
      line_open_ = false;
      break;
    case 0x08:
      if (blanks_ > 0) {
        --blanks_;
      } else if (line_open_ && !out_.empty() && out_.back() != '\n') {
        while (!out_.empty() && !starts_character(out_.back())) out_.pop_back();
        if (!out_.empty()) out_.pop_back();
      }
      return;
    case ' ':
      ++blanks_;
      line_open_ = true;
      return;
    default:
      if (blanks_ > 0) {
        out_.append(blanks_, ' ');
        blanks_ = 0;
      }
      screen::cp437::append_glyph(out_, ch, charset_);
      line_open_ = true;
      break;
  }
  if (out_.size() >= kBufferSize) flush();
}

void TextLines::end_line() {
  if (line_open_) teletype(0x0A);
}

void TextLines::add_row(std::string_view row) {
  end_line();
  out_.append(row);
  // Open, as the drawing's last row is where the cursor usually stays: text after it goes on
  // from there, and its line feed ends the row rather than adding a blank line.
  line_open_ = true;
  if (out_.size() >= kBufferSize) flush();
}

void TextLines::flush() {
  write_out(out_);
  out_.clear();
}

void TextLines::write_out(std::string_view bytes) {
  // No standard error either: the text is lost, as on a screen no one looks at.
  if (!output_broken_ && !write_fully(fd_, bytes)) output_broken_ = true;
}

}  // namespace host
