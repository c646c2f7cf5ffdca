// SORT's command line and its sort of one text:
//   SORT [/R] [/+n] [[drive:][path]filename]
// Lines are compared from column n (1, the first, unless /+n says), byte by byte in DOS's
// collating order (dos/country.h), so letter case and accents weigh nothing; a line that ends
// before column n compares as empty. Lines that compare equal keep their order (the sort is
// stable), and /R reverses the order. The whole text is held, however large: DOS's SORT took
// at most 64 KB and refused the rest, which would lose data here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "command/filter_text.h"

namespace command {

struct SortOptions {
  bool reverse = false;     // /R
  std::size_t column = 1;   // /+n, from 1
};

struct SortCommand {
  SortOptions options;
  std::string file;   // empty: standard input
  std::string error;  // DOS's message when the line is not a SORT command
};

SortCommand parse_sort(std::string_view arguments);

// Reads the whole text and writes its lines in order, each with CR LF.
void sort_lines(const SortOptions& options, TextSource& text, const TextSink& out);

}  // namespace command
