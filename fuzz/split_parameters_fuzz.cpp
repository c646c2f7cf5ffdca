// The parameter splitter and the tail builder on any bytes: no slot ever holds more than a
// text can, and rebuilding a tail from any words stays within the DOS limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/parameters.h"
#include "dos/command_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  common::ParameterList list;
  list.split(input);
  for (int n = 1; n <= common::ParameterList::kSlots; ++n) {
    if (list[n].size() > common::Text::kCapacity) std::abort();
  }
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\n') {
      words.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  if (dos::build_command_tail(words).size() > dos::kMaxCommandTail) std::abort();
  return 0;
}
