#include "screen/char_width.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

namespace screen {

int terminal_columns(char32_t code_point) {
  // The host's own locale may be "C", which counts no character beyond ASCII; the programs
  // inside write UTF-8, so UTF-8's widths are the ones that match them.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return 1;
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

}  // namespace screen
