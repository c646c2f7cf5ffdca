/*
 * Starts PLATGEN through the shared host entry point with its command line.
 */
#include "common/host_main.h"
#include "platgen/platgen.h"

int main(int argc, char** argv) { return common::host_main(argc, argv, platgen::run); }
