// The machine a program runs on: the PC and DOS services it reaches. Program logic takes it as
// a parameter, so the same steps run against the host in main and in-process in tests.
#pragma once

#include "platform/clock.h"
#include "platform/console_device.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/video.h"

namespace platform {

struct Machine {
  Video& video;
  ConsoleDevice& console;
  Keyboard& keyboard;
  Clock& clock;
  // Left out only by machines that never start a program.
  Programs& programs = no_programs();
};

}  // namespace platform
