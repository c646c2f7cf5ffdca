// Standard output gathering and key look-ahead for .COM programs.
#include "com/com_console.h"

#include <chrono>

namespace com {

namespace {

// A BIOS word as DOS's character functions take it: Ctrl-C is the character 03h, which each
// function that looks for it acts on (07h hands it over); Ctrl-Break's 0000h is a break
// wherever it is read.
std::optional<screen::KeyCode> dos_key(std::uint16_t word) {
  if ((word & 0xFF) == 0x03) return 0x03;
  return screen::key_from_bios(word);
}

}  // namespace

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
  const std::optional<std::uint16_t> word = read_bios();
  if (!word) return std::nullopt;
  return dos_key(*word);
}

std::optional<std::uint16_t> ComKeys::read_bios() {
  if (!buffer_.empty()) {
    const std::optional<std::uint16_t> word = buffer_.front();
    // The end of the input stays the end for every read after it.
    if (word) buffer_.pop_front();
    return word;
  }
  // The keyboard shows what was written before it waits for a key (inside the console host the
  // key request carries it), so this costs no round trip of its own.
  output_.hand_on();
  return keyboard_.read_bios_key();
}

ComKeys::Waiting ComKeys::look() {
  if (buffer_.empty()) {
    if (output_.puts() == puts_at_look_) output_.flush();
    puts_at_look_ = output_.puts();
    if (!keyboard_.key_waiting(std::chrono::milliseconds(0))) return Waiting::kNothing;
    buffer_.push_back(keyboard_.read_bios_key());
  }
  return buffer_.front() && dos_key(*buffer_.front()) ? Waiting::kKey : Waiting::kBreak;
}

void ComKeys::discard_waiting() {
  scan_code_.reset();
  const bool ended = !buffer_.empty() && !buffer_.back();
  buffer_.clear();
  if (ended) {
    buffer_.push_back(std::nullopt);
    return;
  }
  for (std::size_t i = 0; i < kBufferKeys; ++i) {
    if (!keyboard_.key_waiting(std::chrono::milliseconds(0))) return;
    const std::optional<std::uint16_t> word = keyboard_.read_bios_key();
    if (!word) {
      buffer_.push_back(std::nullopt);
      return;
    }
  }
}

bool ComKeys::store(std::uint16_t word) {
  // The keys typed before the store come before it.
  while (buffer_.size() < kBufferKeys && (buffer_.empty() || buffer_.back()) &&
         keyboard_.key_waiting(std::chrono::milliseconds(0))) {
    buffer_.push_back(keyboard_.read_bios_key());
  }
  const bool ended = !buffer_.empty() && !buffer_.back();
  if (buffer_.size() - (ended ? 1 : 0) >= kBufferKeys) return false;
  buffer_.insert(ended ? buffer_.end() - 1 : buffer_.end(), word);
  return true;
}

screen::KeyCode ComKeys::looked_key() const {
  const std::optional<std::uint16_t> word = looked_bios_key();
  return word ? dos_key(*word).value_or(0) : 0;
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
