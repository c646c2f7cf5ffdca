// Standard output gathering and key look-ahead for .COM programs.
#include "com/com_console.h"

#include <chrono>

namespace com {

void ComOutput::put(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  ++puts_;
  if (pending_.size() + bytes.size() > kChunk) hand_on();
  if (bytes.size() >= kChunk) {
    console_.write(bytes);
    handed_ += bytes.size();
    last_ = bytes.back();
    return;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void ComOutput::put(std::string_view text) {
  put(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size()));
}

void ComOutput::hand_on() {
  if (pending_.empty()) return;
  console_.write(pending_);
  handed_ += pending_.size();
  last_ = pending_.back();
  pending_.clear();
}

void ComOutput::flush() {
  hand_on();
  console_.flush();
  video_.flush();
}

bool ComOutput::at_line_start() const {
  return (pending_.empty() ? last_ : pending_.back()) == '\n';
}

std::optional<screen::KeyCode> ComKeys::read() {
  if (ahead_) {
    const std::optional<screen::KeyCode> key = *ahead_;
    ahead_.reset();
    return key;
  }
  output_.flush();
  return keyboard_.read_key();
}

ComKeys::Waiting ComKeys::look() {
  if (!ahead_) {
    if (output_.puts() == puts_at_look_) output_.flush();
    puts_at_look_ = output_.puts();
    if (!keyboard_.key_waiting(std::chrono::milliseconds(0))) return Waiting::kNothing;
    ahead_ = keyboard_.read_key();
  }
  return *ahead_ ? Waiting::kKey : Waiting::kBreak;
}

std::optional<std::uint8_t> ComKeys::read_byte() {
  if (scan_code_) {
    const std::uint8_t scan = *scan_code_;
    scan_code_.reset();
    return scan;
  }
  const std::optional<screen::KeyCode> key = read();
  if (!key) return std::nullopt;
  const auto low = static_cast<std::uint8_t>(*key & 0xFF);
  if (low == 0 && *key != 0) scan_code_ = static_cast<std::uint8_t>(*key >> 8);
  return low;
}

}  // namespace com
