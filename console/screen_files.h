// The files a headless run writes of the screen (its text dumps, its pictures), each whole or
// not at all: written beside the name and then renamed, so a reader waiting for one never sees
// half of it.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen_model.h"

namespace console {

// False when the file could not be written.
bool write_whole_file(const std::string& path, std::string_view bytes);

// The screen as a VGA showed it, as a PNG file (picture/).
bool write_screen_png(const screen::ScreenModel& screen, const std::string& path);

}  // namespace console
