/*
 * Turns a Picture of palette indexes into PNG bytes with libpng's simplified write API. The VGA
 * palette is spread into an RGB colour map, and the image is described as colour-mapped RGB. The
 * encoder is called twice: once with no buffer to learn the size, then into a string of that size.
 * Either failure frees the image and returns an empty string.
 */
#include "picture/png_file.h"

#include <png.h>

#include <array>

namespace picture {

std::string encode_png(const Picture& picture) {
  std::array<png_byte, 3 * kVgaPalette.size()> colour_map{};
  for (std::size_t i = 0; i < kVgaPalette.size(); ++i) {
    colour_map[3 * i] = kVgaPalette[i].red;
    colour_map[3 * i + 1] = kVgaPalette[i].green;
    colour_map[3 * i + 2] = kVgaPalette[i].blue;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kVgaPalette.size());
  // First the size, then the bytes.
  png_alloc_size_t size = 0;
  // The row stride is picture.width because each dot is one index byte.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.dots.data(), picture.width,
                                 colour_map.data())) {
    png_image_free(&image);
    return {};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.dots.data(), picture.width,
                                 colour_map.data())) {
    png_image_free(&image);
    return {};
  }
  // The second call sets size to the bytes it actually wrote, which the string is trimmed to.
  bytes.resize(size);
  return bytes;
}

}  // namespace picture
