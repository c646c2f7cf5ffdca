// Decimal texts and 32-bit arithmetic. All arithmetic runs on unsigned values so that the
// wrap-around is defined behaviour, and is read back as two's complement.
#include "common/numbers.h"

#include <array>
#include <string_view>

#include "common/run.h"

namespace common {

namespace {

std::uint32_t as_unsigned(std::int32_t n) { return static_cast<std::uint32_t>(n); }
std::int32_t as_signed(std::uint32_t n) { return static_cast<std::int32_t>(n); }
// Taken in unsigned arithmetic, so the most negative value gives 2147483648 instead of overflowing
// a signed negation.
std::uint32_t magnitude(std::int32_t n) { return n < 0 ? 0u - as_unsigned(n) : as_unsigned(n); }

struct Division {
  std::int32_t quotient;
  std::int32_t remainder;
};

// Example: -7 by 2 gives magnitudes 7/2 = 3 remainder 1; the signs differ, so the quotient is -3,
// and the dividend is negative, so the remainder is -1.
Division divide(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) return {dividend < 0 ? 1 : -1, 0};
  std::uint32_t q = magnitude(dividend) / magnitude(divisor);
  std::uint32_t r = magnitude(dividend) % magnitude(divisor);
  if ((dividend < 0) != (divisor < 0)) q = 0u - q;
  if (dividend < 0) r = 0u - r;
  return {as_signed(q), as_signed(r)};
}

// Gives second minus first, wrapped: first 3 and second 5 give 2.
std::uint32_t difference(std::string_view first, std::string_view second) {
  return as_unsigned(parse_number(second)) - as_unsigned(parse_number(first));
}

constexpr std::uint32_t kSignBit = 0x8000'0000u;

}  // namespace

// Skips leading blanks only (no TAB), takes one sign, then reads digits up to the first other
// byte; an empty text gives 0, and "4294967297" wraps to 1.
std::int32_t parse_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return as_signed(negative ? 0u - value : value);
}

void format_number(std::int32_t number, Text& destination) {
  // Written from the right into a buffer that holds any 32-bit number and its sign, then
  // handed over in one piece.
  std::array<char, 11> digits{};
  // Eleven bytes fit the ten digits of 2147483648 and a minus sign; the do-while writes "0" for
  // zero.
  std::size_t first = digits.size();
  std::uint32_t value = magnitude(number);
  do {
    digits[--first] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (number < 0) digits[--first] = '-';
  destination.assign(std::string_view(digits.data() + first, digits.size() - first));
}

Text number_text(std::int32_t number) {
  Text text;
  format_number(number, text);
  return text;
}

// Example: 2147483647 plus 1 wraps to -2147483648.
void number_add(std::string_view first, Text& second) {
  format_number(as_signed(as_unsigned(parse_number(second)) + as_unsigned(parse_number(first))),
                second);
}

void number_subtract(std::string_view first, Text& second) {
  format_number(as_signed(as_unsigned(parse_number(second)) - as_unsigned(parse_number(first))),
                second);
}

void number_multiply(std::string_view first, Text& second) {
  format_number(as_signed(as_unsigned(parse_number(second)) * as_unsigned(parse_number(first))),
                second);
}

void number_divide(std::string_view first, Text& second) {
  format_number(divide(parse_number(second), parse_number(first)).quotient, second);
}

void number_remainder(std::string_view first, Text& second) {
  format_number(divide(parse_number(second), parse_number(first)).remainder, second);
}

// First 3 and second 5 give 2, positive and not zero, so 1; equal numbers give 0.
void number_less(Run& run, std::string_view first, std::string_view second) {
  std::uint32_t d = difference(first, second);
  run.last_exit_code = (d != 0 && (d & kSignBit) == 0) ? 1 : 0;
}

void number_greater(Run& run, std::string_view first, std::string_view second) {
  // First 5 and second 3 give 0xFFFFFFFE, whose sign bit is set, so 1.
  run.last_exit_code = (difference(first, second) & kSignBit) != 0 ? 1 : 0;
}

void number_greater_or_equal(Run& run, std::string_view first, std::string_view second) {
  // Equal numbers give 0, which also counts, so 1.
  std::uint32_t d = difference(first, second);
  run.last_exit_code = ((d & kSignBit) != 0 || d == 0) ? 1 : 0;
}

}  // namespace common
