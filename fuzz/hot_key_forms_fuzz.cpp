// Fuzz target for the hot-key watch over typed bytes, chunked by the first byte. Every form read
// stays within its bytes; a watch whose keys are never taken hands on exactly the bytes typed,
// in order; and once the wait has run out nothing stays held.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "screen/hot_key_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 16 + 1;
  const std::span<const std::uint8_t> typed(data + 1, size - 1);

  for (std::size_t at = 0; at < typed.size();) {
    const screen::KeyForm form = screen::read_key_form(typed.subspan(at), true);
    if (form.kind == screen::KeyForm::Kind::kIncomplete || form.size == 0 ||
        form.size > typed.size() - at) {
      std::abort();
    }
    at += form.size;
  }

  for (bool taking : {false, true}) {
    std::string passed;
    screen::HotKeyWatch watch{{
        .pass = [&](std::span<const std::uint8_t> b) { passed.append(b.begin(), b.end()); },
        .take = [&](screen::ScanKey) { return taking; },
    }};
    watch.set_hot_keys({{11, screen::shift_bits::kAlt}, {46, screen::shift_bits::kCtrl}});
    std::chrono::steady_clock::time_point now{};
    for (std::size_t at = 0; at < typed.size(); at += chunk) {
      watch.typed(typed.subspan(at, std::min(chunk, typed.size() - at)), now);
      now += std::chrono::milliseconds(data[0] % 3 == 0 ? 60 : 1);
      watch.on_time(now);
    }
    watch.on_time(now + screen::HotKeyWatch::kFormWait);
    if (watch.next_deadline()) std::abort();
    if (passed.size() > typed.size()) std::abort();
    if (!taking && passed != std::string(typed.begin(), typed.end())) std::abort();
  }
  return 0;
}
