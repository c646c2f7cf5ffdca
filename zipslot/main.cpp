/*
 * Hands argc, argv and zipslot::run to common::host_main, returning its result.
 */
#include "common/host_main.h"
#include "zipslot/zipslot.h"

int main(int argc, char** argv) { return common::host_main(argc, argv, zipslot::run); }
