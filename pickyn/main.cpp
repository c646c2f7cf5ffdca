// One main for both editions; the build names the edition (PICKYN_EDITION).
#include "common/host_main.h"
#include "pickyn/pickyn.h"

int main(int argc, char** argv) {
  return common::host_main(argc, argv,
                           [](common::Run& run) { pickyn::run(run, pickyn::PICKYN_EDITION); });
}
