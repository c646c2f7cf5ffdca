// The yardstick of start-up: the smallest C++ program, linked statically.
#include <cstdio>

int main() {
  std::puts("hello");
  return 0;
}
