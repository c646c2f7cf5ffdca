// Numbers: signed 32-bit values that travel as decimal texts. Arithmetic writes its result
// over the second operand; everything wraps in 32 bits and nothing is ever an error, so a
// text that is no number reads as 0 or as its leading digits.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace common {

struct Run;

std::int32_t parse_number(std::string_view text);
void format_number(std::int32_t number, Text& destination);
Text number_text(std::int32_t number);

void number_add(std::string_view first, Text& second);
void number_subtract(std::string_view first, Text& second);
void number_multiply(std::string_view first, Text& second);
// Quotient truncated toward zero; dividing by zero gives -1 (or 1 for a negative dividend).
void number_divide(std::string_view first, Text& second);
// Remainder with the dividend's sign; 0 when dividing by zero.
void number_remainder(std::string_view first, Text& second);

// Comparisons decide on second - first in 32 bits (wrapping, as the original arithmetic
// did) and set the last exit code to 1 or 0.
void number_less(Run& run, std::string_view first, std::string_view second);
void number_greater(Run& run, std::string_view first, std::string_view second);
void number_greater_or_equal(Run& run, std::string_view first, std::string_view second);

}  // namespace common
