// Redirected standard input for DOS's character functions.
#include "com/redirected_input.h"

#include <algorithm>

namespace com {

namespace {

constexpr std::size_t kChunk = 4096;

}  // namespace

// Returns true while an unread byte is left and refills only once ahead_ is used up; whether the
// input can seek is found on the first refill, by a seek of zero from the current position, and
// kept from then on.
bool RedirectedInput::fill() {
  if (next_ < ahead_.size()) return true;
  if (!seekable_) {
    seekable_ = static_cast<bool>(dos::seek_handle(handle_, 0, dos::SeekOrigin::kCurrent));
  }
  ahead_.resize(*seekable_ ? kChunk : 1);
  next_ = 0;
  const dos::DosResult<std::size_t> got = dos::read_handle(handle_, ahead_);
  // A failed read leaves ahead_ empty, so an error reads as the end of the input.
  ahead_.resize(got ? *got : 0);
  return !ahead_.empty();
}

std::optional<std::uint8_t> RedirectedInput::read_byte() {
  if (!fill()) return std::nullopt;
  return ahead_[next_++];
}

bool RedirectedInput::byte_waiting() { return fill(); }

dos::DosResult<std::size_t> RedirectedInput::read(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), ahead_.size() - next_);
  std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(next_), n, into.begin());
  next_ += n;
  if (n == into.size()) return n;
  // The rest from the input itself: fewer bytes than asked would read as its end.
  const dos::DosResult<std::size_t> got = dos::read_handle(handle_, into.subspan(n));
  // Bytes already copied from ahead_ are answered rather than lost to the read's error.
  if (!got) return n > 0 ? dos::DosResult<std::size_t>{n} : got;
  return n + *got;
}

void RedirectedInput::give_back() {
  const std::size_t left = ahead_.size() - next_;
  if (left > 0 && seekable_.value_or(false)) {
    (void)dos::seek_handle(handle_, -static_cast<std::int64_t>(left), dos::SeekOrigin::kCurrent);
  }
  ahead_.clear();
  next_ = 0;
}

}  // namespace com
