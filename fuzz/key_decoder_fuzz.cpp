// Fuzz target for the terminal key decoder: arbitrary input bytes with the typing pauses (the
// timeouts) placed by the first byte. Whatever arrives, a pause leaves no sequence open and
// every key that comes out is a real code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A pause after every n-th byte, n from 1 to 16; 0 pauses only at the end.
  const std::size_t pause_every = data[0] % 17;
  screen::KeyDecoder decoder;
  auto check_events = [&decoder] {
    while (auto event = decoder.next_event()) {
      if (!event->is_break && event->code == 0) std::abort();
    }
  };
  for (std::size_t i = 1; i < size; ++i) {
    decoder.feed(data[i]);
    if (pause_every != 0 && i % pause_every == 0) {
      decoder.timeout();
      if (decoder.in_sequence()) std::abort();
    }
    check_events();
  }
  decoder.timeout();
  if (decoder.in_sequence()) std::abort();
  check_events();
  return 0;
}
