// A small builder of .COM images for the benchmarks that run 8086 programs: bytes as the
// instructions encode them, with named labels for short jumps and near calls, resolved when
// the image is taken. Also the routine every such program ends with, printing a word in hex
// through DOS.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

class ComProgram {
 public:
  static constexpr std::uint16_t kOrigin = 0x100;

  ComProgram& bytes(std::initializer_list<std::uint8_t> values) {
    image_.insert(image_.end(), values);
    return *this;
  }
  ComProgram& word(std::uint16_t value) {
    return bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
  }
  ComProgram& label(const std::string& name) {
    if (!labels_.emplace(name, image_.size()).second) throw std::logic_error("label twice: " + name);
    return *this;
  }
  // A jump with a one-byte displacement (Jcc, JMP short, LOOP): `opcode` then the label's
  // distance from the next instruction.
  ComProgram& short_jump(std::uint8_t opcode, const std::string& to) {
    image_.push_back(opcode);
    fixups_.push_back({image_.size(), to, 1});
    image_.push_back(0);
    return *this;
  }
  ComProgram& call(const std::string& to) {
    image_.push_back(0xE8);
    fixups_.push_back({image_.size(), to, 2});
    image_.insert(image_.end(), {0, 0});
    return *this;
  }

  // Prints BX as four hex digits through INT 21h function 02h; changes AX, BX, CX and DX.
  ComProgram& print_hex_routine(const std::string& name) {
    label(name).bytes({0xB9, 0x04, 0x00});                  // MOV CX,4
    label(name + ".digit").bytes({0x51,                     // PUSH CX
                                  0xB1, 0x04,               // MOV CL,4
                                  0xD3, 0xC3,               // ROL BX,CL
                                  0x59,                     // POP CX
                                  0x88, 0xDA,               // MOV DL,BL
                                  0x80, 0xE2, 0x0F,         // AND DL,0Fh
                                  0x80, 0xC2, 0x30,         // ADD DL,'0'
                                  0x80, 0xFA, 0x39});       // CMP DL,'9'
    short_jump(0x76, name + ".shown");                      // JBE shown
    bytes({0x80, 0xC2, 0x07});                              // ADD DL,7
    label(name + ".shown").bytes({0xB4, 0x02, 0xCD, 0x21});  // MOV AH,2; INT 21h
    short_jump(0xE2, name + ".digit");                      // LOOP digit
    return bytes({0xC3});                                   // RET
  }

  // Ends the program with exit code 0.
  ComProgram& exit() { return bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21}); }

  // The image, every label resolved; throws on a label missing or out of a jump's reach.
  std::vector<std::uint8_t> image() const {
    std::vector<std::uint8_t> out = image_;
    for (const Fixup& f : fixups_) {
      const auto found = labels_.find(f.label);
      if (found == labels_.end()) throw std::logic_error("no label " + f.label);
      const long distance = static_cast<long>(found->second) - static_cast<long>(f.at + f.size);
      if (f.size == 1 && (distance < -128 || distance > 127)) {
        throw std::logic_error("short jump out of reach: " + f.label);
      }
      out[f.at] = static_cast<std::uint8_t>(distance);
      if (f.size == 2) out[f.at + 1] = static_cast<std::uint8_t>(distance >> 8);
    }
    return out;
  }

 private:
  struct Fixup {
    std::size_t at;
    std::string label;
    int size;
  };
  std::vector<std::uint8_t> image_;
  std::map<std::string, std::size_t> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace bench
