// The interpreter against instructions recorded on a real 8086 (data/README.md says where they
// come from and their format): for each case, set every register and the listed bytes, run one
// instruction, and compare the registers and bytes afterwards. Flags the 8086 leaves undefined
// after an instruction are compared through the mask the metadata gives for its opcode.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cpu/cpu.h"

namespace cpu {
namespace {

using nlohmann::json;

std::string read_gzip(const std::string& path) {
  std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), &gzclose);
  if (!file) return {};
  std::string out;
  char buffer[1 << 16];
  for (int n; (n = gzread(file.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

json read_json(const std::string& path) {
  if (path.ends_with(".gz")) return json::parse(read_gzip(path), nullptr, false);
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

// The metadata entry of "80.3" is under "80", then its "reg" "3".
std::uint16_t flags_mask(const json& metadata, const std::string& key) {
  const json& opcodes = metadata["opcodes"];
  const std::string opcode = key.substr(0, 2);
  if (!opcodes.contains(opcode)) return 0xFFFF;
  const json* entry = &opcodes[opcode];
  if (key.size() > 3 && entry->contains("reg")) entry = &(*entry)["reg"][key.substr(3)];
  return entry->value("flags-mask", std::uint16_t{0xFFFF});
}

struct RegisterSlot {
  const char* name;
  std::uint16_t& (*slot)(Registers&);
};

const RegisterSlot kRegisters[] = {
    {"ax", [](Registers& r) -> std::uint16_t& { return r[Reg::ax]; }},
    {"bx", [](Registers& r) -> std::uint16_t& { return r[Reg::bx]; }},
    {"cx", [](Registers& r) -> std::uint16_t& { return r[Reg::cx]; }},
    {"dx", [](Registers& r) -> std::uint16_t& { return r[Reg::dx]; }},
    {"sp", [](Registers& r) -> std::uint16_t& { return r[Reg::sp]; }},
    {"bp", [](Registers& r) -> std::uint16_t& { return r[Reg::bp]; }},
    {"si", [](Registers& r) -> std::uint16_t& { return r[Reg::si]; }},
    {"di", [](Registers& r) -> std::uint16_t& { return r[Reg::di]; }},
    {"cs", [](Registers& r) -> std::uint16_t& { return r[Seg::cs]; }},
    {"ss", [](Registers& r) -> std::uint16_t& { return r[Seg::ss]; }},
    {"ds", [](Registers& r) -> std::uint16_t& { return r[Seg::ds]; }},
    {"es", [](Registers& r) -> std::uint16_t& { return r[Seg::es]; }},
    {"ip", [](Registers& r) -> std::uint16_t& { return r.ip; }},
};

bool is_repeated_string(const json& bytes) {
  bool repeat = false;
  for (const json& b : bytes) {
    const int byte = b.get<int>();
    if (byte == 0xF2 || byte == 0xF3) {
      repeat = true;
    } else if (byte != 0x26 && byte != 0x2E && byte != 0x36 && byte != 0x3E && byte != 0xF0) {
      return repeat && ((byte >= 0xA4 && byte <= 0xA7) || (byte >= 0xAA && byte <= 0xAF));
    }
  }
  return false;
}

// Runs one case on `cpu` and says what differs, or nothing. Leaves every byte it set at zero.
std::string run_case(Cpu& cpu, const json& test, std::uint16_t mask) {
  Registers& r = cpu.regs();
  Memory& m = cpu.memory();
  const json& initial = test["initial"];
  const json& final_state = test["final"];
  for (const RegisterSlot& reg : kRegisters) reg.slot(r) = initial["regs"][reg.name];
  r.set_flags_word(initial["regs"]["flags"]);
  for (const json& cell : initial["ram"]) m.write8(cell[0].get<std::uint32_t>(), cell[1]);

  // A repeated string instruction pays one step per repetition; it has run to its end when
  // IP leaves it (CX is below 128 in these cases).
  const std::uint16_t start = r.ip;
  RunResult result = cpu.run(1);
  if (is_repeated_string(test["bytes"])) {
    for (int i = 0; i < 200 && result.reason == StopReason::budget_spent && r.ip == start; ++i) {
      result = cpu.run(1);
    }
  }

  std::ostringstream out;
  if (result.reason != StopReason::budget_spent && result.reason != StopReason::halted) {
    out << " stopped(" << static_cast<int>(result.reason) << ")";
  }
  for (const RegisterSlot& reg : kRegisters) {
    const json& regs =
        final_state["regs"].contains(reg.name) ? final_state["regs"] : initial["regs"];
    const std::uint16_t want = regs[reg.name];
    if (reg.slot(r) != want) out << " " << reg.name << "=" << reg.slot(r) << " want " << want;
  }
  const std::uint16_t want_flags =
      final_state["regs"].value("flags", initial["regs"]["flags"].get<std::uint16_t>());
  if ((r.flags & mask) != (want_flags & mask)) {
    out << std::hex << " flags=" << r.flags << " want " << want_flags << std::dec;
  }
  // An instruction that raised an interrupt (a divide error) pushed FLAGS under CS and IP: the
  // undefined flags in that copy are as undefined as in the register.
  std::uint32_t pushed_flags = Memory::kSize;
  if (r[Reg::sp] == static_cast<std::uint16_t>(initial["regs"]["sp"].get<std::uint16_t>() - 6)) {
    pushed_flags = Memory::linear(r[Seg::ss], static_cast<std::uint16_t>(r[Reg::sp] + 4));
  }
  for (const json& cell : final_state["ram"]) {
    const std::uint32_t address = cell[0];
    int byte_mask = 0xFF;
    if (address == pushed_flags) byte_mask = mask & 0xFF;
    if (address == ((pushed_flags + 1) & Memory::kMask)) byte_mask = mask >> 8;
    if ((m.read8(address) & byte_mask) != (cell[1].get<int>() & byte_mask)) {
      out << " [" << address << "]=" << int{m.read8(address)} << " want " << cell[1];
    }
  }
  for (const json& cell : initial["ram"]) m.write8(cell[0].get<std::uint32_t>(), 0);
  for (const json& cell : final_state["ram"]) m.write8(cell[0].get<std::uint32_t>(), 0);
  return out.str();
}

TEST(SingleStep, InstructionsRecordedOnAn8086) {
  const json tests = read_json(CPU_TEST_DATA "/8086-sample.json.gz");
  const json metadata = read_json(CPU_TEST_DATA "/metadata.json");
  ASSERT_TRUE(tests.is_object()) << "cannot read the recorded cases";
  ASSERT_TRUE(metadata.is_object()) << "cannot read their metadata";

  auto cpu = std::make_unique<Cpu>();
  std::size_t cases = 0;
  std::size_t passed = 0;
  std::map<std::string, std::size_t> failures_by_opcode;
  for (const auto& [key, list] : tests.items()) {
    const std::uint16_t mask = flags_mask(metadata, key);
    std::size_t failures = 0;
    for (const json& test : list) {
      ++cases;
      const std::string difference = run_case(*cpu, test, mask);
      if (difference.empty()) {
        ++passed;
        continue;
      }
      if (++failures == 1) {
        ADD_FAILURE() << key << " " << test["name"].get<std::string>() << ":" << difference;
      }
    }
    if (failures != 0) failures_by_opcode[key] = failures;
  }
  std::ostringstream summary;
  for (const auto& [key, count] : failures_by_opcode) summary << " " << key << "(" << count << ")";
  std::cout << passed << " of " << cases << " recorded cases pass; failing:" << summary.str()
            << "\n";
  EXPECT_GT(cases, 10000u);
}

}  // namespace
}  // namespace cpu
