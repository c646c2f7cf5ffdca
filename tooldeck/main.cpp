// One main for both editions; the build names the edition (TOOLDECK_EDITION).
#include "common/host_main.h"
#include "tooldeck/menu.h"

int main(int argc, char** argv) {
  return common::host_main(argc, argv, [](common::Run& run) {
    tooldeck::run(run, tooldeck::TOOLDECK_EDITION);
  });
}
