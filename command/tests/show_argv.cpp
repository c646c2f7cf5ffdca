// A host program for the tests of program starts: writes each argument it got on a line of its
// own, between brackets, into the file SHOW_ARGV_FILE names, and ends with exit code 7.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* file = std::getenv("SHOW_ARGV_FILE");
  if (file == nullptr) return 1;
  std::ofstream out(file, std::ios::binary);
  for (int i = 1; i < argc; ++i) out << '[' << argv[i] << "]\n";
  return 7;
}
