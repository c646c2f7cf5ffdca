// `command /C LINE`: the words after the program's name are the line as they stand.
#include "command/interpreter.h"
#include "common/host_main.h"

int main(int argc, char** argv) {
  return common::host_main(argc, argv, command::run, common::TailFromArgv::kJoined);
}
