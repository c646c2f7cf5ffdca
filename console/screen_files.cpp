/*
 * Writes a file whole or not at all: the bytes go to a sibling ending in .part, which replaces the
 * target by rename only if writing and closing succeeded, and is otherwise removed.
 */
#include "console/screen_files.h"

#include <cstdio>
#include <fstream>

#include "picture/png_file.h"
#include "picture/screen_picture.h"

namespace console {

bool write_whole_file(const std::string& path, std::string_view bytes) {
  const std::string part = path + ".part";
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (file && std::rename(part.c_str(), path.c_str()) == 0) return true;
  std::remove(part.c_str());
  return false;
}

bool write_screen_png(const screen::ScreenModel& screen, const std::string& path) {
  const std::string png = picture::encode_png(picture::draw_screen(screen));
  // An empty encoding counts as a failure, so no empty PNG is written.
  return !png.empty() && write_whole_file(path, png);
}

}  // namespace console
