// The two tables, made once at compile time from the lists below.
#include "dos/country.h"

#include <array>
#include <cstddef>

namespace dos {

namespace {

using Table = std::array<std::uint8_t, 256>;

struct Mapping {
  std::uint8_t byte;
  std::uint8_t to;
};

// The small letters with accents and their capitals.
constexpr Mapping kCapitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},
    {0x8D, 'I'},  {0x91, 0x92}, {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},
    {0x97, 'U'},  {0x98, 'Y'},  {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},
    {0xA4, 0xA5},
};

// Every byte that weighs as another: the letters with accents (and the two ordinals) as their
// plain capital, and a few signs as the sign they are a form of.
constexpr Mapping kWeighsAs[] = {
    {0x80, 'C'}, {0x81, 'U'}, {0x82, 'E'}, {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'}, {0x86, 'A'},
    {0x87, 'C'}, {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'}, {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'},
    {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x91, 'A'}, {0x92, 'A'}, {0x93, 'O'}, {0x94, 'O'},
    {0x95, 'O'}, {0x96, 'U'}, {0x97, 'U'}, {0x98, 'Y'}, {0x99, 'O'}, {0x9A, 'U'}, {0xA0, 'A'},
    {0xA1, 'I'}, {0xA2, 'O'}, {0xA3, 'U'}, {0xA4, 'N'}, {0xA5, 'N'}, {0xA6, 'A'}, {0xA7, 'O'},
    {0xE1, 'S'}, {0x9B, '$'}, {0x9C, '$'}, {0x9D, '$'}, {0x9E, '$'}, {0x9F, '$'}, {0xA8, '?'},
    {0xAD, '!'},
};

template <std::size_t N>
constexpr Table table_of(const Mapping (&mappings)[N]) {
  Table table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  for (const Mapping& m : mappings) table[m.byte] = m.to;
  return table;
}

constexpr Table kUpper = table_of(kCapitals);
constexpr Table kWeights = table_of(kWeighsAs);

}  // namespace

std::uint8_t country_upper(std::uint8_t byte) { return kUpper[byte]; }

std::uint8_t collating_weight(std::uint8_t byte) { return kWeights[byte]; }

}  // namespace dos
