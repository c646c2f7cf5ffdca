// Splitting the command tail into the parameter list.
#include "common/parameters.h"

#include "common/run.h"
#include "dos/command_tail.h"

namespace common {

namespace {

const Text kEmpty;

}  // namespace

const Text& ParameterList::operator[](int n) const {
  if (n < 1 || n > kSlots) return kEmpty;
  return slots_[static_cast<std::size_t>(n - 1)];
}

void ParameterList::split(std::string_view tail) {
  slots_ = {};
  count_ = 0;
  tail = tail.substr(0, text_length(tail));
  std::size_t i = 0;
  while (count_ < kSlots) {
    while (i < tail.size() && dos::is_tail_separator(tail[i])) ++i;
    if (i >= tail.size()) break;
    std::size_t start = i;
    std::size_t end;
    if (tail[i] == '"' || tail[i] == '\'') {
      char quote = tail[i];
      start = i + 1;
      end = tail.find(quote, start);
      if (end == std::string_view::npos) end = tail.size();
      // The word after a closing quote starts right behind it, separator or not.
      i = end + 1;
    } else {
      end = i;
      while (end < tail.size() && !dos::is_tail_separator(tail[end])) ++end;
      i = end;
    }
    slots_[static_cast<std::size_t>(count_++)].assign(tail.substr(start, end - start));
  }
}

void split_parameters(Run& run) { run.parameters.split(run.command_tail); }

}  // namespace common
