// Runs a fuzz target without libFuzzer: a seeded batch of random and structured inputs, so
// the same inputs run on every build. Files named on the command line run first, as a corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Bytes that parsers in this project treat specially, so random inputs reach deep states.
constexpr std::uint8_t kInteresting[] = {0x1B, '[', ';', '\\', '#', '"', '\'', ' ', ',', '\t',
                                         '0',  '9', 'H', 'J',  'm', 0x0D, 0x0A, 0x00, 0xFF, 'O',
                                         '~',  '?', 0x03, 0x7F, 0xC3, 0xE2, 0x80};

std::vector<std::uint8_t> random_input(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> special(0, sizeof kInteresting - 1);
  std::vector<std::uint8_t> input(static_cast<std::size_t>(length(rng)));
  for (auto& b : input) {
    b = pick(rng) == 0 ? static_cast<std::uint8_t>(byte(rng)) : kInteresting[special(rng)];
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 10000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::strtol(argv[i] + 7, nullptr, 10);
      continue;
    }
    std::ifstream file(argv[i], std::ios::binary);
    std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)), {});
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::mt19937 rng(12345);
  for (long i = 0; i < runs; ++i) {
    auto input = random_input(rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
