// Lines from pieces: each byte is looked at once for its LF, and what is left of a line when
// a piece runs out moves to the front once, so reading is linear in the text.
#include "command/filter_text.h"

#include <algorithm>

namespace command {

std::size_t TextInMemory::read(std::span<char> into) {
  const std::size_t n = std::min(into.size(), text_.size());
  std::copy_n(text_.begin(), n, into.begin());
  text_.remove_prefix(n);
  return n;
}

bool LineReader::fill() {
  if (ended_) return false;
  held_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  const std::size_t before = held_.size();
  const std::size_t got = std::min(source_.read(piece_), piece_.size());
  held_.append(piece_, 0, got);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  const std::size_t mark = held_.find(kEndOfText, before);
  if (mark != std::string::npos) {
    held_.resize(mark);
    ended_ = true;
  }
  return true;
}

std::optional<std::string_view> LineReader::next_line() {
  auto take = [this](std::size_t end, std::size_t next) {
    std::string_view line(held_.data() + start_, end - start_);
    start_ = scanned_ = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  for (;;) {
    const std::size_t feed = held_.find('\n', scanned_);
    if (feed != std::string::npos) return take(feed, feed + 1);
    scanned_ = held_.size();
    if (!fill()) {
      if (start_ >= held_.size()) return std::nullopt;
      return take(held_.size(), held_.size());
    }
  }
}

}  // namespace command
