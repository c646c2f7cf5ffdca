// What a benchmark reads back from a screen it had written out as text rows (dosdeck's headless
// dump, tmux's capture-pane), to check that a run showed what it was given.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// Whether the last row with anything on it is `last_line`. Blanks at the end of a row are not
// told apart from empty cells, so they are not compared.
inline bool screen_ends_with(const std::string& screen_file, const std::string& last_line) {
  std::ifstream in(screen_file);
  std::string row, last_nonblank;
  while (std::getline(in, row)) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) last_nonblank = row;
  }
  return last_nonblank == last_line;
}

}  // namespace bench
