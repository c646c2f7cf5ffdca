// The 8086 core on mixtures of ordinary work, beside DOSBox's dynamic core (bench/com_compare.h):
// a sieve of primes over 60 KB of byte flags (--sieve=N passes), a table-driven CRC-32 of 60 KB
// (--crc=N passes) and an insertion sort of 8,000 pseudo-random words (--sort=N passes). Each
// program keeps its data in the 64 KB after its own segment, runs its work N times and prints
// its result in hex (the count of primes; the CRC; a position-weighted sum of the sorted words
// and the count of neighbours out of order); a model of each here gives the expected text and
// the instructions a pass runs. --rounds=N (5), --dosbox=0 runs our side only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/com_compare.h"
#include "bench/com_program.h"
#include "bench/processes.h"

namespace {

using bench::ComProgram;
using Bytes = std::vector<std::uint8_t>;

// The 64 KB after the program's own segment, for DS and ES; and the pass counter in it, a
// word at `counter`, set to `passes`.
void start_with_data_segment(ComProgram& p, std::uint16_t counter, std::uint16_t passes) {
  p.bytes({0x8C, 0xC8,                    // MOV AX,CS
           0x05, 0x00, 0x10,              // ADD AX,1000h
           0x8E, 0xD8,                    // MOV DS,AX
           0x8E, 0xC0,                    // MOV ES,AX
           0xFC,                          // CLD
           0xC7, 0x06})                   // MOV WORD [counter],passes
      .word(counter)
      .word(passes);
}

// The pass counter down by one, and back to `top` while passes remain.
void next_pass(ComProgram& p, std::uint16_t counter, const std::string& top) {
  p.bytes({0xFF, 0x0E}).word(counter);  // DEC WORD [counter]
  p.short_jump(0x75, top);              // JNZ top
}

std::string hex(std::uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// --- Sieve: flags[i] stands for the odd number 2i+3; each pass sets all, strikes the multiples
// of each prime found, and counts the primes.
constexpr std::uint16_t kSieveSize = 0xF000;  // 60 KB of flags
// From here on the first multiple to strike, 3i+3, is past the flags.
constexpr std::uint16_t kSieveStrikeLimit = (kSieveSize - 3) / 3;

Bytes sieve_program(std::uint16_t passes) {
  ComProgram p;
  start_with_data_segment(p, kSieveSize, passes);
  p.label("pass").bytes({0x31, 0xFF,                          // XOR DI,DI
                         0xB9})
      .word(kSieveSize)                                       // MOV CX,size
      .bytes({0xB0, 0x01,                                     // MOV AL,1
              0xF3, 0xAA,                                     // REP STOSB
              0x31, 0xF6,                                     // XOR SI,SI
              0x31, 0xED});                                   // XOR BP,BP
  p.label("scan").bytes({0x80, 0x3C, 0x00});                  // CMP BYTE [SI],0
  p.short_jump(0x74, "next");                                 // JE next
  p.bytes({0x89, 0xF2,                                        // MOV DX,SI
           0x01, 0xD2,                                        // ADD DX,DX
           0x83, 0xC2, 0x03,                                  // ADD DX,3
           0x45,                                              // INC BP
           0x81, 0xFE})
      .word(kSieveStrikeLimit);                               // CMP SI,limit
  p.short_jump(0x73, "next");                                 // JAE next
  p.bytes({0x89, 0xF3,                                        // MOV BX,SI
           0x01, 0xD3});                                      // ADD BX,DX
  p.label("strike").bytes({0xC6, 0x07, 0x00,                  // MOV BYTE [BX],0
                           0x01, 0xD3});                      // ADD BX,DX
  p.short_jump(0x72, "next");                                 // JC next
  p.bytes({0x81, 0xFB}).word(kSieveSize);                     // CMP BX,size
  p.short_jump(0x72, "strike");                               // JB strike
  p.label("next").bytes({0x46, 0x81, 0xFE}).word(kSieveSize);  // INC SI; CMP SI,size
  p.short_jump(0x72, "scan");                                 // JB scan
  next_pass(p, kSieveSize, "pass");
  p.bytes({0x89, 0xEB});                                      // MOV BX,BP
  p.call("hex").exit().print_hex_routine("hex");
  return p.image();
}

struct Expected {
  std::string text;
  double instructions_per_pass = 0;
};

Expected sieve_model() {
  std::vector<std::uint8_t> flags(kSieveSize, 1);
  double n = 3 + kSieveSize;  // XOR, MOV, MOV, REP STOSB's steps
  std::uint16_t count = 0;
  for (std::uint32_t i = 0; i < kSieveSize; ++i) {
    n += 5;  // CMP, JE or the three after the strikes: INC, CMP, JB
    if (flags[i] == 0) continue;
    ++count;
    n += 6;  // MOV, ADD, ADD, INC, CMP, JAE
    if (i >= kSieveStrikeLimit) continue;
    n += 2;
    const std::uint32_t prime = 2 * i + 3;
    for (std::uint32_t k = i + prime;; k += prime) {
      n += 3;  // MOV, ADD, JC
      flags[k] = 0;
      if (k + prime > 0xFFFF) break;
      n += 2;  // CMP, JB
      if (k + prime >= kSieveSize) break;
    }
  }
  return {hex(count, 4), n + 2};
}

// --- CRC-32 (the reflected polynomial EDB88320h) of 60 KB whose byte at offset a is
// a XOR (a >> 8), through a table of 256 double words built once.
constexpr std::uint16_t kCrcBuffer = 0x400;
constexpr std::uint16_t kCrcSize = 0xF000;
constexpr std::uint16_t kCrcCounter = kCrcBuffer + kCrcSize;

Bytes crc_program(std::uint16_t passes) {
  ComProgram p;
  start_with_data_segment(p, kCrcCounter, passes);
  p.bytes({0xBF}).word(kCrcBuffer).bytes({0xB9}).word(kCrcSize);  // MOV DI,buffer; MOV CX,size
  p.label("fill").bytes({0x89, 0xF8,                              // MOV AX,DI
                         0x30, 0xE0,                              // XOR AL,AH
                         0xAA});                                  // STOSB
  p.short_jump(0xE2, "fill");                                     // LOOP fill
  p.bytes({0x31, 0xFF, 0x31, 0xDB});                              // XOR DI,DI; XOR BX,BX
  p.label("entry").bytes({0x89, 0xD8,                             // MOV AX,BX
                          0x31, 0xD2,                             // XOR DX,DX
                          0xB9, 0x08, 0x00});                     // MOV CX,8
  p.label("bit").bytes({0xD1, 0xEA,                               // SHR DX,1
                        0xD1, 0xD8});                             // RCR AX,1
  p.short_jump(0x73, "even");                                     // JNC even
  p.bytes({0x81, 0xF2, 0xB8, 0xED,                                // XOR DX,EDB8h
           0x35, 0x20, 0x83});                                    // XOR AX,8320h
  p.label("even").short_jump(0xE2, "bit");                        // LOOP bit
  p.bytes({0xAB, 0x92, 0xAB,                                      // STOSW; XCHG AX,DX; STOSW
           0x43, 0x81, 0xFB, 0x00, 0x01});                        // INC BX; CMP BX,100h
  p.short_jump(0x72, "entry");                                    // JB entry
  p.label("pass").bytes({0xB8, 0xFF, 0xFF,                        // MOV AX,FFFFh
                         0x89, 0xC2,                              // MOV DX,AX
                         0xBE})
      .word(kCrcBuffer)                                           // MOV SI,buffer
      .bytes({0xB9})
      .word(kCrcSize);                                            // MOV CX,size
  p.label("byte").bytes({0x8A, 0x1C,                              // MOV BL,[SI]
                         0x46,                                    // INC SI
                         0x30, 0xC3,                              // XOR BL,AL
                         0x30, 0xFF,                              // XOR BH,BH
                         0xD1, 0xE3,                              // SHL BX,1
                         0xD1, 0xE3,                              // SHL BX,1
                         0x88, 0xE0,                              // MOV AL,AH
                         0x88, 0xD4,                              // MOV AH,DL
                         0x88, 0xF2,                              // MOV DL,DH
                         0x30, 0xF6,                              // XOR DH,DH
                         0x33, 0x07,                              // XOR AX,[BX]
                         0x33, 0x57, 0x02});                      // XOR DX,[BX+2]
  p.short_jump(0xE2, "byte");                                     // LOOP byte
  p.bytes({0xF7, 0xD0, 0xF7, 0xD2});                              // NOT AX; NOT DX
  next_pass(p, kCrcCounter, "pass");
  p.bytes({0x89, 0xC5,                                            // MOV BP,AX
           0x89, 0xD3});                                          // MOV BX,DX
  p.call("hex").bytes({0x89, 0xEB}).call("hex").exit().print_hex_routine("hex");
  return p.image();
}

Expected crc_model() {
  std::uint32_t table[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint32_t a = kCrcBuffer; a < kCrcBuffer + kCrcSize; ++a) {
    crc = (crc >> 8) ^ table[(crc ^ a ^ (a >> 8)) & 0xFF];
  }
  // MOV, MOV, MOV, MOV; 13 a byte; NOT, NOT, DEC, JNZ
  return {hex(~crc, 8), 4 + 13.0 * kCrcSize + 4};
}

// --- Insertion sort of 8,000 words from a linear congruential sequence, refilled each pass;
// then a sum of each word XOR twice its place plus one, and the neighbours out of order.
constexpr std::uint16_t kSortWords = 8000;
constexpr std::uint16_t kSortCounter = 0xF000;

Bytes sort_program(std::uint16_t passes) {
  ComProgram p;
  start_with_data_segment(p, kSortCounter, passes);
  p.label("pass").bytes({0x31, 0xFF, 0xB9})
      .word(kSortWords)                                            // XOR DI,DI; MOV CX,words
      .bytes({0xB8, 0x01, 0x00,                                    // MOV AX,1
              0xBB, 0x55, 0x62});                                  // MOV BX,6255h
  p.label("fill").bytes({0xF7, 0xE3,                               // MUL BX
                         0x05, 0x19, 0x36,                         // ADD AX,3619h
                         0xAB});                                   // STOSW
  p.short_jump(0xE2, "fill");                                      // LOOP fill
  p.bytes({0xBE, 0x02, 0x00});                                     // MOV SI,2
  p.label("outer").bytes({0x8B, 0x04,                              // MOV AX,[SI]
                          0x89, 0xF7});                            // MOV DI,SI
  p.label("inner").bytes({0x8B, 0x55, 0xFE,                        // MOV DX,[DI-2]
                          0x39, 0xC2});                            // CMP DX,AX
  p.short_jump(0x76, "place");                                     // JBE place
  p.bytes({0x89, 0x15,                                             // MOV [DI],DX
           0x83, 0xEF, 0x02});                                     // SUB DI,2
  p.short_jump(0x75, "inner");                                     // JNZ inner
  p.label("place").bytes({0x89, 0x05,                              // MOV [DI],AX
                          0x83, 0xC6, 0x02,                        // ADD SI,2
                          0x81, 0xFE})
      .word(2 * kSortWords);                                       // CMP SI,2*words
  p.short_jump(0x72, "outer");                                     // JB outer
  next_pass(p, kSortCounter, "pass");
  p.bytes({0x31, 0xF6, 0x31, 0xED, 0x31, 0xD2, 0x31, 0xFF,         // XOR SI,BP,DX,DI
           0xB9})
      .word(kSortWords);                                           // MOV CX,words
  p.label("check").bytes({0xAD,                                    // LODSW
                          0x89, 0xC3,                              // MOV BX,AX
                          0x31, 0xF3,                              // XOR BX,SI
                          0x01, 0xDD,                              // ADD BP,BX
                          0x39, 0xC7});                            // CMP DI,AX
  p.short_jump(0x76, "in_order");                                  // JBE in_order
  p.bytes({0x42});                                                 // INC DX
  p.label("in_order").bytes({0x89, 0xC7});                         // MOV DI,AX
  p.short_jump(0xE2, "check");                                     // LOOP check
  p.bytes({0x89, 0xEB, 0x52}).call("hex");                         // MOV BX,BP; PUSH DX
  p.bytes({0x5B}).call("hex").exit().print_hex_routine("hex");     // POP BX
  return p.image();
}

Expected sort_model() {
  std::vector<std::uint16_t> a(kSortWords);
  std::uint16_t x = 1;
  for (auto& w : a) w = x = static_cast<std::uint16_t>(x * 0x6255u + 0x3619u);
  double n = 4 + 4.0 * kSortWords + 1;  // set-up, the fill, MOV SI
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::uint16_t key = a[i];
    std::size_t j = i;
    n += 2 + 4;  // MOV, MOV; then MOV, ADD, CMP, JB after placing
    while (true) {
      n += 3;  // MOV, CMP, JBE
      if (a[j - 1] <= key) break;
      a[j] = a[j - 1];
      n += 3;  // MOV, SUB, JNZ
      if (--j == 0) break;
    }
    a[j] = key;
  }
  std::uint16_t sum = 0;
  std::uint16_t out_of_order = 0;
  std::uint16_t previous = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum = static_cast<std::uint16_t>(sum + (a[i] ^ (2 * (i + 1))));
    if (previous > a[i]) ++out_of_order;
    previous = a[i];
  }
  return {hex(sum, 4) + hex(out_of_order, 4), n + 2};
}

bench::ComWorkload workload(const char* name, const std::string& what, Bytes (*program)(std::uint16_t),
                            const Expected& expected, long passes) {
  bench::ComWorkload w;
  w.name = name;
  w.what = what + ", " + std::to_string(passes) + " passes";
  w.once = program(1);
  w.many = program(static_cast<std::uint16_t>(passes));
  w.expected_once = w.expected_many = expected.text;
  w.instructions = static_cast<double>(passes - 1) * expected.instructions_per_pass;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  const long sieve_passes = bench::option(argc, argv, "sieve", 500);
  const long crc_passes = bench::option(argc, argv, "crc", 700);
  const long sort_passes = bench::option(argc, argv, "sort", 8);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 5));
  const bool with_dosbox = bench::option(argc, argv, "dosbox", 1) != 0;
  for (const long passes : {sieve_passes, crc_passes, sort_passes}) {
    if (passes < 2 || passes > 65'535) return 2;
  }
  const std::vector<bench::ComWorkload> workloads = {
      workload("SIEVE", "sieve of primes over 60 KB of byte flags", sieve_program, sieve_model(),
               sieve_passes),
      workload("CRC", "table-driven CRC-32 of 60 KB", crc_program, crc_model(), crc_passes),
      workload("SORT", "insertion sort of 8,000 words", sort_program, sort_model(), sort_passes),
  };
  return bench::compare_com_programs(workloads, COMMAND_BINARY, {"dynamic"}, with_dosbox, rounds);
}
