// Build step: the menu's background program, a screen file made from deckmask.txt. The text
// keeps one screen row per line for editing; the rows are joined without line ends, since a
// row of exactly 80 characters already ends its line by the screen's wrap.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "screen/cp437.h"
#include "common/screen_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_deckmask ROWS.txt DECKMASK.COM\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string text;
  std::string row;
  int number = 0;
  while (std::getline(in, row)) {
    ++number;
    std::string bytes = screen::cp437::from_utf8(row);
    // Every row fills the screen's width, except the last: its last cell would scroll.
    if (in.peek() != EOF ? bytes.size() != 80 : bytes.size() >= 80) {
      std::cerr << argv[1] << ":" << number << ": a row is 80 characters, the last one fewer\n";
      return 1;
    }
    text += bytes;
  }
  std::ofstream out(argv[2], std::ios::binary);
  const std::string file = common::make_screen_file(text);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
