// The parameter list: twenty slots, %1 to %20, cut from the DOS command tail. A slot that was
// not given reads as the empty text, exactly like a parameter given as two quotes.
#pragma once

#include <array>
#include <string_view>

#include "common/text.h"

namespace common {

class ParameterList {
 public:
  static constexpr int kSlots = 20;

  // %n for n from 1 to 20; any other n reads as the empty text.
  const Text& operator[](int n) const;
  int count() const { return count_; }

  // Splits a tail: blank, comma, semicolon and TAB separate; a word opening with a double or
  // single quote runs to the next quote of that kind. Words past the twentieth are dropped.
  void split(std::string_view tail);

 private:
  std::array<Text, kSlots> slots_{};
  int count_ = 0;
};

struct Run;
void split_parameters(Run& run);

}  // namespace common
