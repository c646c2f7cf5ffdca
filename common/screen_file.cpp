// Making a screen file from a text.
#include "common/screen_file.h"

namespace common {

std::string make_screen_file(std::string_view text) {
  const std::string_view shown = text.substr(0, text.find(static_cast<char>(kEndMark)));
  std::string file(kScreenFileHeader.begin(), kScreenFileHeader.end());
  file.reserve(file.size() + shown.size() + 1);
  file.append(shown);
  file.push_back(static_cast<char>(kEndMark));
  return file;
}

}  // namespace common
