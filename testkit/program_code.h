// A small builder of 8086 program images for the tests and benchmarks that run them: bytes as
// the instructions encode them, with named labels for short jumps, near calls and address
// words, resolved when the image is taken, and the segment words an .EXE image's relocation
// table lists. Also the routine many such programs end with, printing a word in hex through
// DOS, and the .EXE file around a module: its header, relocation table and sizes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

class ProgramCode {
 public:
  // A .COM image starts at offset 100h of its segment; an .EXE module at 0 of its own.
  static constexpr std::uint16_t kComOrigin = 0x100;

  explicit ProgramCode(std::uint16_t origin = kComOrigin) : origin_(origin) {}

  ProgramCode& bytes(std::initializer_list<std::uint8_t> values) {
    image_.insert(image_.end(), values);
    return *this;
  }
  ProgramCode& word(std::uint16_t value) {
    return bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
  }
  ProgramCode& label(const std::string& name) {
    if (!labels_.emplace(name, image_.size()).second) throw std::logic_error("label twice: " + name);
    return *this;
  }
  // A jump with a one-byte displacement (Jcc, JMP short, LOOP): `opcode` then the label's
  // distance from the next instruction.
  ProgramCode& short_jump(std::uint8_t opcode, const std::string& to) {
    image_.push_back(opcode);
    fixups_.push_back({image_.size(), to, 1});
    image_.push_back(0);
    return *this;
  }
  ProgramCode& call(const std::string& to) {
    image_.push_back(0xE8);
    fixups_.push_back({image_.size(), to, 2});
    image_.insert(image_.end(), {0, 0});
    return *this;
  }
  // `opcode` bytes, then the label's offset as their address or immediate word (MOV DX,text).
  ProgramCode& with_address(std::initializer_list<std::uint8_t> opcode, const std::string& of) {
    bytes(opcode);
    fixups_.push_back({image_.size(), of, 0});
    image_.insert(image_.end(), {0, 0});
    return *this;
  }
  // `opcode` bytes, then a segment relative to the module's start, which the loader relocates
  // (MOV AX,seg data); its place goes into relocations().
  ProgramCode& with_segment(std::initializer_list<std::uint8_t> opcode, std::uint16_t segment) {
    bytes(opcode);
    relocations_.push_back(static_cast<std::uint16_t>(image_.size()));
    return word(segment);
  }
  // Where the segment words are, as offsets in the image.
  const std::vector<std::uint16_t>& relocations() const { return relocations_; }
  std::size_t size() const { return image_.size(); }

  // Prints BX as four hex digits through INT 21h function 02h; changes AX, BX, CX and DX.
  ProgramCode& print_hex_routine(const std::string& name) {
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
  ProgramCode& exit() { return bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21}); }

  // The image, every label resolved; throws on a label missing or out of a jump's reach.
  std::vector<std::uint8_t> image() const {
    std::vector<std::uint8_t> out = image_;
    for (const Fixup& f : fixups_) {
      const auto found = labels_.find(f.label);
      if (found == labels_.end()) throw std::logic_error("no label " + f.label);
      if (f.size == 0) {
        const auto address = static_cast<std::uint16_t>(origin_ + found->second);
        out[f.at] = static_cast<std::uint8_t>(address);
        out[f.at + 1] = static_cast<std::uint8_t>(address >> 8);
        continue;
      }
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
    int size;  // 1 or 2: a displacement; 0: the label's address
  };
  std::uint16_t origin_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint16_t> relocations_;
  std::map<std::string, std::size_t> labels_;
  std::vector<Fixup> fixups_;
};

// The fields of an .EXE header that a test chooses; the sizes and the table come from the module.
struct ExeFields {
  std::uint16_t min_extra = 0;
  std::uint16_t max_extra = 0xFFFF;
  std::uint16_t ss = 0;
  std::uint16_t sp = 0;
  std::uint16_t ip = 0;
  std::uint16_t cs = 0;
};

// An .EXE file: a header of two paragraphs and the relocation table behind it, then `module`.
inline std::vector<std::uint8_t> exe_file(const std::vector<std::uint8_t>& module,
                                          const std::vector<std::uint16_t>& relocations,
                                          const ExeFields& fields) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
  for (std::uint16_t at : relocations) table.emplace_back(at, 0);
  const std::size_t header_paragraphs = (0x1C + 4 * table.size() + 15) / 16;
  std::vector<std::uint8_t> file(header_paragraphs * 16, 0);
  file.insert(file.end(), module.begin(), module.end());
  const std::size_t size = file.size();
  auto put = [&file](std::size_t at, std::size_t value) {
    file[at] = static_cast<std::uint8_t>(value);
    file[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  file[0] = 'M';
  file[1] = 'Z';
  put(0x02, size % 512);
  put(0x04, (size + 511) / 512);
  put(0x06, table.size());
  put(0x08, header_paragraphs);
  put(0x0A, fields.min_extra);
  put(0x0C, fields.max_extra);
  put(0x0E, fields.ss);
  put(0x10, fields.sp);
  put(0x14, fields.ip);
  put(0x16, fields.cs);
  put(0x18, 0x1C);
  for (std::size_t i = 0; i < table.size(); ++i) {
    put(0x1C + 4 * i, table[i].first);
    put(0x1C + 4 * i + 2, table[i].second);
  }
  return file;
}

}  // namespace testkit
