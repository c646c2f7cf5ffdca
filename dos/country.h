// DOS's country information for code page 437, as the United States' country entry gives it to
// programs (function 65h): the upper case of each byte, and each byte's weight in the collating
// order. Case-blind comparisons upper-case by the first table; SORT orders by the second.
#pragma once

#include <cstdint>

namespace dos {

// a to z become A to Z; a letter with an accent becomes the capital of code page 437 that has
// the same accent where there is one (é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö, ü Ü, ñ Ñ), else the plain
// capital (â à á A, ê ë è E, ï î ì í I, ô ò ó O, û ù ú U, ÿ Y). Every other byte is its own.
std::uint8_t country_upper(std::uint8_t byte);

// Where a byte sorts. Letters in either case, and the letters with accents, weigh as their
// plain capital, so they sort together and only their order in the text tells them apart
// (a stable sort keeps it): A a á â ä à å Ä Å ª æ Æ all weigh as A, ß as S, ñ Ñ as N, and so
// on. ¢ £ ¥ ₧ ƒ weigh as $, ¿ as ?, ¡ as !. Every other byte (the controls, the digits and
// signs, the lines and blocks, the Greek letters and the signs of mathematics) weighs its own
// value, so they keep the byte order among themselves and around the letters.
std::uint8_t collating_weight(std::uint8_t byte);

}  // namespace dos
