// Test support: a processor with code loaded at 0700:0100 as a .COM program would be, an
// interrupt handler that records what reached it, and a small byte assembler with labels for
// the tiny programs. Test programs are hand-encoded; each line carries its mnemonic.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpu/cpu.h"

namespace cpu::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kSegment = 0x0700;
inline constexpr std::uint16_t kOrigin = 0x0100;

// Serves nothing by itself: each vector gets the answer in `answers` (deliver when absent),
// after `on_interrupt`, if set, has had its go at the registers.
class RecordingHandler : public InterruptHandler {
 public:
  std::vector<std::uint8_t> vectors;
  std::map<std::uint8_t, TrapResult> answers;
  std::function<void(Cpu&, std::uint8_t)> on_interrupt;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> port_writes;
  std::uint8_t port_value = 0;

  TrapResult interrupt(Cpu& cpu, std::uint8_t vector) override {
    vectors.push_back(vector);
    if (on_interrupt) on_interrupt(cpu, vector);
    const auto it = answers.find(vector);
    return it == answers.end() ? TrapResult::deliver : it->second;
  }
  std::uint8_t read_port(Cpu& /*cpu*/, std::uint16_t port) override {
    return static_cast<std::uint8_t>(port_value + port);
  }
  void write_port(Cpu& /*cpu*/, std::uint16_t port, std::uint8_t value) override {
    port_writes.emplace_back(port, value);
  }
};

// Code at kSegment:kOrigin, every segment register on kSegment and SP at FFFEh.
class Machine {
 public:
  explicit Machine(const Bytes& code, InterruptHandler* handler = nullptr) : cpu(handler) {
    cpu.memory().write_block(Memory::linear(kSegment, kOrigin), code);
    Registers& r = cpu.regs();
    r.segment = {kSegment, kSegment, kSegment, kSegment};
    r[Reg::sp] = 0xFFFE;
    r.ip = kOrigin;
  }

  Registers& regs() { return cpu.regs(); }
  Memory& memory() { return cpu.memory(); }
  RunResult run(std::uint64_t budget = 1) { return cpu.run(budget); }

  // Points an interrupt vector at kSegment:offset.
  void set_vector(std::uint8_t vector, std::uint16_t offset, std::uint16_t segment = kSegment) {
    memory().write16(0, static_cast<std::uint16_t>(vector * 4), offset);
    memory().write16(0, static_cast<std::uint16_t>(vector * 4 + 2), segment);
  }
  std::uint16_t stack_word(unsigned index) {
    return memory().read16(regs()[Seg::ss],
                           static_cast<std::uint16_t>(regs()[Reg::sp] + 2 * index));
  }

  Cpu cpu;
};

// A byte assembler with labels: jumps and address words are patched when the code is built.
// Offsets are counted from kOrigin, where a .COM program starts.
class Code {
 public:
  // Byte by byte: GCC 12 at -O3 misreads a range insert into a short vector as an overflow.
  void emit(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) bytes_.push_back(byte);
  }
  void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void label(const std::string& name) { labels_[name] = offset_of(bytes_.size()); }
  // The offset of a label as a word (a DW).
  void address_of(const std::string& target) { fixup(target, Kind::absolute16, 2); }
  // Bytes, then the offset of a label as their address or immediate word: MOV DX,message.
  void emit_with_address(std::initializer_list<std::uint8_t> bytes, const std::string& target) {
    emit(bytes);
    address_of(target);
  }
  // An opcode with a one-byte displacement to a label: Jcc, JMP short, LOOP, JCXZ.
  void short_to(std::uint8_t opcode, const std::string& target) {
    bytes_.push_back(opcode);
    fixup(target, Kind::relative8, 1);
  }
  // An opcode with a two-byte displacement to a label: CALL or JMP near.
  void near_to(std::uint8_t opcode, const std::string& target) {
    bytes_.push_back(opcode);
    fixup(target, Kind::relative16, 2);
  }

  Bytes build() const {
    Bytes out = bytes_;
    for (const Fixup& f : fixups_) {
      const std::uint16_t target = labels_.at(f.target);
      switch (f.kind) {
        case Kind::relative8:
          out[f.at] = static_cast<std::uint8_t>(target - offset_of(f.at + 1));
          break;
        case Kind::relative16:
          put_word(out, f.at, static_cast<std::uint16_t>(target - offset_of(f.at + 2)));
          break;
        case Kind::absolute16:
          put_word(out, f.at, target);
          break;
      }
    }
    return out;
  }

 private:
  enum class Kind { relative8, relative16, absolute16 };
  struct Fixup {
    std::size_t at;
    std::string target;
    Kind kind;
  };
  void fixup(const std::string& target, Kind kind, std::size_t size) {
    fixups_.push_back({bytes_.size(), target, kind});
    bytes_.insert(bytes_.end(), size, 0);
  }
  static std::uint16_t offset_of(std::size_t index) {
    return static_cast<std::uint16_t>(kOrigin + index);
  }
  static void put_word(Bytes& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }

  Bytes bytes_;
  std::map<std::string, std::uint16_t> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace cpu::testing
