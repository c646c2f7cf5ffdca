// The machine a program runs on: the PC and DOS services it reaches. Program logic takes it as
// a parameter, so the same steps run against the host in main and in-process in tests.
#pragma once

#include "dos/clock.h"
#include "dos/console_device.h"
#include "dos/environment.h"
#include "screen/keyboard.h"
#include "dos/programs.h"
#include "dos/resident_kit.h"
#include "screen/video.h"

namespace dos {

struct Machine {
  screen::Video& video;
  ConsoleDevice& console;
  screen::Keyboard& keyboard;
  Clock& clock;
  // Left out only by machines that never start a program.
  Programs& programs = no_programs();
  // The environment block the machine's programs read and the programs they start inherit;
  // empty unless the machine's maker fills it.
  Environment environment{};
  // Left out by machines that keep no resident programs: every install is refused there.
  ResidentKit& kit = no_resident_kit();
};

}  // namespace dos
