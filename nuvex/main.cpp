// NUVEX as a host program: the run's steps against the host machine.
#include "common/host_main.h"
#include "nuvex/nuvex.h"

int main(int argc, char** argv) { return common::host_main(argc, argv, nuvex::run); }
