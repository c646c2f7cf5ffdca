/*
 * Runs FRAMLO on the host through the shared entry and returns its result.
 */
#include "common/host_main.h"
#include "framlo/framlo.h"

int main(int argc, char** argv) { return common::host_main(argc, argv, framlo::run); }
