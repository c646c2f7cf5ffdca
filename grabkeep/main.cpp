// One main for both editions; the build names the edition (GRABKEEP_EDITION).
#include "common/host_main.h"
#include "grabkeep/grabkeep.h"

int main(int argc, char** argv) {
  return common::host_main(
      argc, argv, [](common::Run& run) { grabkeep::run(run, grabkeep::GRABKEEP_EDITION); });
}
