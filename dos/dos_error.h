// DOS error codes as the file services return them, and the small result type every host file
// call answers with: a value, or the DOS error code that stopped it. Host failures (errno) are
// turned into the nearest DOS code at this one place.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace dos {

enum class DosError : std::uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kArenaDamaged = 7,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kBadEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidAccess = 12,
  kInvalidData = 13,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kGeneralFailure = 31,
  kDiskFull = 39,
  kFileExists = 80,
};

constexpr std::uint16_t code_of(DosError error) { return static_cast<std::uint16_t>(error); }

// The DOS code for a host errno value.
DosError dos_error_from_errno(int host_errno);
// The DOS code for the errno the last failed host call left.
DosError last_dos_error();

struct DosFailure {
  DosError error;
};

// What a successful call that hands back nothing gives.
struct Done {};

template <typename T>
class [[nodiscard]] DosResult {
 public:
  DosResult(T value) : value_(std::move(value)) {}          // NOLINT: a value is a success
  DosResult(DosFailure failure) : error_(failure.error) {}  // NOLINT: so is a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // kNone after a success.
  DosError error() const { return error_; }

 private:
  std::optional<T> value_;
  DosError error_ = DosError::kNone;
};

using DosStatus = DosResult<Done>;

}  // namespace dos
