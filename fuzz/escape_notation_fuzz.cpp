// print_text's escape notation in both output modes on any bytes: the BIOS mode's own reading
// of cursor sequences never writes outside the screen, and cursor placing always lands.
#include <cstdint>
#include <string_view>

#include "common/run.h"
#include "common/screen.h"
#include "testkit/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static testkit::TestMachine tm;
  common::Run run(tm.machine);
  common::print_text(run, text);
  common::locate(run, text, text);
  common::set_dos_output(run);
  common::print_text(run, text);
  tm.console.clear();
  return 0;
}
