// A picture of the screen as a PNG file: 16 palette colours, 4 bits a dot, no time or text
// chunk, so the same screen always gives the same bytes (pictures kept in the repository are
// compared byte for byte with what the suite draws now).
#pragma once

#include <string>

#include "picture/screen_picture.h"

namespace picture {

// The PNG file's bytes; empty when the encoder failed (it only fails short of memory).
std::string encode_png(const Picture& picture);

}  // namespace picture
