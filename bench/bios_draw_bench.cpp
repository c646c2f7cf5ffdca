// Drawing through the console host's BIOS, whole processes: `dosdeck --headless` runs the suite's
// interpreter with /C and a small .COM that draws the 80 x 25 screen through interrupt 10h,
// beside the same run showing a screen file (PLATGEN's, drawn by DOS output) of the same text.
// Two programs: one sets the cursor and writes one cell with its attribute 2000 times
// (functions 02h and 09h), one scrolls the whole screen up a line 25 times (function 06h).
// Each run's last screen is checked. --rounds=N (11).
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

namespace {

// for row 0-24, for col 0-79: AH=02h (DH row, DL col), AH=09h (AL 'A'+col, BL 1Eh, CX 1).
constexpr unsigned char kCellsProgram[] = {
    0x30, 0xF6,              // xor dh,dh
    0x30, 0xD2,              // rows: xor dl,dl
    0xB4, 0x02,              // cols: mov ah,2
    0x30, 0xFF,              // xor bh,bh
    0xCD, 0x10,              // int 10h
    0x88, 0xD0,              // mov al,dl
    0x04, 0x41,              // add al,'A'
    0xB3, 0x1E,              // mov bl,1Eh
    0xB9, 0x01, 0x00,        // mov cx,1
    0xB4, 0x09,              // mov ah,9
    0xCD, 0x10,              // int 10h
    0xFE, 0xC2,              // inc dl
    0x80, 0xFA, 0x50,        // cmp dl,80
    0x72, 0xE6,              // jb cols
    0xFE, 0xC6,              // inc dh
    0x80, 0xFE, 0x19,        // cmp dh,25
    0x72, 0xDD,              // jb rows
    0xCD, 0x20,              // int 20h
};

// 25 times: AH=06h AL=1, BH=1Eh, the window (0,0)-(24,79).
constexpr unsigned char kScrollProgram[] = {
    0xBE, 0x19, 0x00,        // mov si,25
    0xB8, 0x01, 0x06,        // again: mov ax,0601h
    0xB7, 0x1E,              // mov bh,1Eh
    0x31, 0xC9,              // xor cx,cx
    0xBA, 0x4F, 0x18,        // mov dx,184Fh
    0xCD, 0x10,              // int 10h
    0x4E,                    // dec si
    0x75, 0xF1,              // jnz again
    0xCD, 0x20,              // int 20h
};

// The row the cells program draws (code page 437 as the dump shows it).
std::string drawn_row() {
  std::string row;
  for (int col = 0; col < 80; ++col) row += static_cast<char>('A' + col);
  return row;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string line_of(const std::string& file, int number) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < number && std::getline(in, line); ++i) {
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 11));
  testkit::TempFolder folder;
  const std::string dump = folder.path() + "/screen";
  write_file(folder.path() + "/CELLS.COM",
             std::string(std::begin(kCellsProgram), std::end(kCellsProgram)));
  write_file(folder.path() + "/SCROLL.COM",
             std::string(std::begin(kScrollProgram), std::end(kScrollProgram)));
  // The same 2000 cells as text in colour, made into a screen file by PLATGEN (not timed).
  // The rows are ASCII only, so that the dump shows them as they were written.
  std::string ascii_row;
  for (int col = 0; col < 80; ++col) ascii_row += static_cast<char>('!' + col);
  std::string text = "\x1b[1;33;44m\x1b[2J";
  for (int row = 0; row < 25; ++row) text += ascii_row;
  write_file(folder.path() + "/screen.txt", text);
  if (chdir(folder.path().c_str()) != 0) return 1;
  const std::string make =
      std::string(PLATGEN_BINARY) + " screen.txt text < /dev/null > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return 1;

  auto inside = [&](const char* program) {
    return [&, program] {
      return bench::Process{{DOSDECK_BINARY, "--headless", "--dump", dump, "--attributes",
                             COMMAND_BINARY, "/C", program},
                            {}};
    };
  };
  auto shows = [&](const std::string& row, int number) {
    return [&, row, number] { return line_of(dump, number).starts_with(row); };
  };
  const auto forget = [&] { std::remove(dump.c_str()); };
  const std::string cells_row = drawn_row().substr(0, 60);  // ASCII part of the row
  // Scrolled 25 times, every row is blank in the colour the scrolls brought in.
  std::string attributes_1e;
  for (int col = 0; col < 80; ++col) attributes_1e += "1e";
  const bench::Side screen_file{"file", forget, inside("TEXT"), shows(ascii_row, 24)};
  const bench::Comparison comparisons[] = {
      {"2000 cells through int 10h",
       {"bios", forget, inside("CELLS"), shows(cells_row, 25)},
       screen_file},
      {"25 scrolls through int 10h",
       {"bios", forget, inside("SCROLL"), shows(attributes_1e, 26)},
       screen_file},
  };
  std::printf("inside dosdeck --headless, whole processes, %d rounds interleaved\n", rounds);
  bool all_right = true;
  for (const bench::Comparison& c : comparisons) all_right = bench::compare(c, rounds) && all_right;
  return all_right ? 0 : 1;
}
