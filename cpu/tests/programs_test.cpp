// Whole .COM programs, loaded at offset 100h behind a prefix whose first bytes are INT 20h,
// with a zero word on the stack so that RET ends them as DOS would. Each program checks its
// own results and reports through a tiny DOS of this test: INT 21h functions 02h (character),
// 09h (string to "$") and 4Ch (exit), and INT 20h.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

class TinyDos : public InterruptHandler {
 public:
  std::string output;
  int exit_code = -1;

  TrapResult interrupt(Cpu& cpu, std::uint8_t vector) override {
    Registers& r = cpu.regs();
    if (vector == 0x20) {
      exit_code = 0;
      return TrapResult::exit;
    }
    if (vector != 0x21) return TrapResult::deliver;
    switch (r[Reg8::ah]) {
      case 0x02:
        output += static_cast<char>(r[Reg8::dl]);
        return TrapResult::served;
      case 0x09:
        for (std::uint16_t at = r[Reg::dx], n = 0; n < 0xFFFF; ++at, ++n) {
          const char c = static_cast<char>(cpu.memory().read8(r[Seg::ds], at));
          if (c == '$') break;
          output += c;
        }
        return TrapResult::served;
      case 0x4C:
        exit_code = r[Reg8::al];
        return TrapResult::exit;
      default:
        return TrapResult::stop;
    }
  }
};

struct Outcome {
  RunResult result;
  std::string output;
  int exit_code;
};

Outcome run_com(const Bytes& image, std::uint64_t budget = 1'000'000) {
  TinyDos dos;
  Machine m(image, &dos);
  m.memory().write8(kSegment, 0x0000, 0xCD);  // INT 20h at the start of the prefix
  m.memory().write8(kSegment, 0x0001, 0x20);
  m.memory().write16(kSegment, 0xFFFE, 0x0000);
  const RunResult result = m.run(budget);
  return {result, dos.output, dos.exit_code};
}

TEST(Programs, ScreenFileShowsItsTextByteForByte) {
  // The self-displaying screen file: a 24-byte header that prints from its own LF at 117h
  // through DOS function 02h up to the end mark 1Ah, then INT 20h.
  const Bytes header{0xBE, 0x17, 0x01, 0xAC, 0x8A, 0xD0, 0xF6, 0xD0, 0x34, 0xE5, 0x74, 0x07,
                     0xB4, 0x02, 0xCD, 0x21, 0xEB, 0xF1, 0x90, 0xCD, 0x20, 0x20, 0x0D, 0x0A};
  std::string text;
  for (int b = 0; b < 256; ++b) {
    if (b != 0x1A) text += static_cast<char>(b);
  }
  text += "\r\n\xC9\xCD\xBB";
  Bytes image = header;
  image.insert(image.end(), text.begin(), text.end());
  image.push_back(0x1A);
  image.insert(image.end(), {'n', 'o', 't', ' ', 's', 'h', 'o', 'w', 'n'});

  const Outcome run = run_com(image);
  EXPECT_EQ(run.result.reason, StopReason::exited);
  EXPECT_EQ(run.result.vector, 0x20);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "\n" + text);
  EXPECT_EQ(run.result.steps, 1 + 8 * (text.size() + 1) + 6) << "eight per byte shown";
}

TEST(Programs, SumPrintedInDecimal) {
  Code c;
  c.emit({0xB9, 0x64, 0x00});  // MOV CX,100
  c.emit({0x31, 0xC0});        // XOR AX,AX
  c.label("add");
  c.emit({0x01, 0xC8});                 // ADD AX,CX
  c.short_to(0xE2, "add");              // LOOP add
  c.emit({0x50});                       // PUSH AX
  c.near_to(0xE8, "print_decimal");     // CALL print_decimal
  c.emit_with_address({0xBA}, "crlf");  // MOV DX,crlf
  c.emit({0xB4, 0x09, 0xCD, 0x21});     // MOV AH,9 ; INT 21h
  c.emit({0x58});                       // POP AX
  c.emit({0xB4, 0x4C, 0xCD, 0x21});     // MOV AH,4Ch ; INT 21h: the sum's low byte as exit code

  c.label("print_decimal");    // AX in decimal through function 02h
  c.emit({0xBB, 0x0A, 0x00});  // MOV BX,10
  c.emit({0x31, 0xC9});        // XOR CX,CX
  c.label("divide");
  c.emit({0x31, 0xD2});        // XOR DX,DX
  c.emit({0xF7, 0xF3});        // DIV BX
  c.emit({0x52, 0x41});        // PUSH DX ; INC CX
  c.emit({0x85, 0xC0});        // TEST AX,AX
  c.short_to(0x75, "divide");  // JNZ divide
  c.label("digit");
  c.emit({0x5A});                    // POP DX
  c.emit({0x80, 0xC2, 0x30});        // ADD DL,'0'
  c.emit({0xB4, 0x02, 0xCD, 0x21});  // MOV AH,2 ; INT 21h
  c.short_to(0xE2, "digit");         // LOOP digit
  c.emit({0xC3});                    // RET
  c.label("crlf");
  c.text("\r\n$");

  const Outcome run = run_com(c.build());
  EXPECT_EQ(run.result.reason, StopReason::exited);
  EXPECT_EQ(run.output, "5050\r\n");
  EXPECT_EQ(run.exit_code, 5050 & 0xFF);
}

TEST(Programs, StringInstructionsCopyCompareAndScan) {
  const std::string message = "strings ok\r\n$";
  const auto length = static_cast<std::uint8_t>(message.size());
  Code c;
  c.emit({0xFC});                                   // CLD
  c.emit_with_address({0xBE}, "message");           // MOV SI,message
  c.emit_with_address({0xBF}, "buffer");            // MOV DI,buffer
  c.emit({0xB9, length, 0x00});                     // MOV CX,length
  c.emit({0xF3, 0xA4});                             // REP MOVSB
  c.emit_with_address({0xBE}, "message");           // MOV SI,message
  c.emit_with_address({0xBF}, "buffer");            // MOV DI,buffer
  c.emit({0xB9, length, 0x00});                     // MOV CX,length
  c.emit({0xF3, 0xA6});                             // REPE CMPSB
  c.short_to(0x75, "bad");                          // JNE bad
  c.emit_with_address({0xBF}, "buffer");            // MOV DI,buffer
  c.emit({0xB0, '$'});                              // MOV AL,'$'
  c.emit({0xB9, 0xFF, 0x00});                       // MOV CX,255
  c.emit({0xF2, 0xAE});                             // REPNE SCASB
  c.short_to(0x75, "bad");                          // JNE bad
  c.emit_with_address({0x81, 0xFF}, "buffer_end");  // CMP DI,buffer_end
  c.short_to(0x75, "bad");                          // JNE bad
  c.emit_with_address({0xBA}, "buffer");            // MOV DX,buffer
  c.emit({0xB4, 0x09, 0xCD, 0x21});                 // MOV AH,9 ; INT 21h
  c.emit({0xB8, 0x00, 0x4C, 0xCD, 0x21});           // MOV AX,4C00h ; INT 21h
  c.label("bad");
  c.emit_with_address({0xBA}, "bad_message");  // MOV DX,bad_message
  c.emit({0xB4, 0x09, 0xCD, 0x21});            // MOV AH,9 ; INT 21h
  c.emit({0xB8, 0x01, 0x4C, 0xCD, 0x21});      // MOV AX,4C01h ; INT 21h
  c.label("message");
  c.text(message);
  c.label("bad_message");
  c.text("strings bad$");
  c.label("buffer");
  c.text(std::string(message.size(), '\0'));
  c.label("buffer_end");

  const Outcome run = run_com(c.build());
  EXPECT_EQ(run.result.reason, StopReason::exited);
  EXPECT_EQ(run.output, "strings ok\r\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Programs, OwnHandlersThroughTheVectorTableAndAFarCall) {
  Code c;
  c.emit({0x31, 0xC0, 0x8E, 0xC0});                                // XOR AX,AX ; MOV ES,AX
  c.emit_with_address({0x26, 0xC7, 0x06, 0x80, 0x01}, "int60");    // MOV [ES:0180h],int60
  c.emit({0x26, 0x8C, 0x0E, 0x82, 0x01});                          // MOV [ES:0182h],CS
  c.emit_with_address({0x26, 0xC7, 0x06, 0x00, 0x00}, "divided");  // MOV [ES:0000h],divided
  c.emit({0x26, 0x8C, 0x0E, 0x02, 0x00});                          // MOV [ES:0002h],CS
  c.emit({0xB8, 0x05, 0x00, 0xCD, 0x60});  // MOV AX,5 ; INT 60h (doubles AX)
  c.emit({0x3D, 0x0A, 0x00});              // CMP AX,10
  c.short_to(0x75, "bad");                 // JNE bad
  c.emit({0x31, 0xDB, 0xF7, 0xF3});        // XOR BX,BX ; DIV BX (the handler sets DI to 1)
  c.emit({0x83, 0xFF, 0x01});              // CMP DI,1
  c.short_to(0x75, "bad");                 // JNE bad
  c.emit_with_address({0x8C, 0x0E}, "far_segment");  // MOV [far_segment],CS
  c.emit_with_address({0xFF, 0x1E}, "far_pointer");  // CALL FAR [far_pointer]
  c.emit({0x3D, 0x2A, 0x00});                        // CMP AX,42
  c.short_to(0x75, "bad");                           // JNE bad
  c.emit_with_address({0xBA}, "ok");                 // MOV DX,ok
  c.emit({0xB4, 0x09, 0xCD, 0x21});                  // MOV AH,9 ; INT 21h
  c.emit({0xC3});                                    // RET, to INT 20h in the prefix
  c.label("bad");
  c.emit_with_address({0xBA}, "bad_message");  // MOV DX,bad_message
  c.emit({0xB4, 0x09, 0xCD, 0x21});            // MOV AH,9 ; INT 21h
  c.emit({0xB8, 0x01, 0x4C, 0xCD, 0x21});      // MOV AX,4C01h ; INT 21h
  c.label("int60");
  c.emit({0xD1, 0xE0, 0xCF});  // SHL AX,1 ; IRET
  c.label("divided");
  c.emit({0xBF, 0x01, 0x00, 0xCF});  // MOV DI,1 ; IRET, which returns past the DIV
  c.label("far_routine");
  c.emit({0xB8, 0x2A, 0x00, 0xCB});  // MOV AX,42 ; RETF
  c.label("far_pointer");
  c.address_of("far_routine");
  c.label("far_segment");
  c.emit({0x00, 0x00});
  c.label("ok");
  c.text("handlers ok$");
  c.label("bad_message");
  c.text("handlers bad$");

  const Outcome run = run_com(c.build());
  EXPECT_EQ(run.result.reason, StopReason::exited);
  EXPECT_EQ(run.result.vector, 0x20);
  EXPECT_EQ(run.output, "handlers ok");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Programs, ServiceTheOwnerDoesNotOfferStopsTheProgram) {
  const Outcome run = run_com({0xB4, 0x30, 0xCD, 0x21, 0xC3});  // MOV AH,30h ; INT 21h ; RET
  EXPECT_EQ(run.result.reason, StopReason::stopped);
  EXPECT_EQ(run.result.vector, 0x21);
}

TEST(Programs, ProgramPrintingForeverIsEndedByTheBudget) {
  // MOV AH,2 ; MOV DL,'x' ; INT 21h ; JMP back to the INT
  const Outcome run = run_com({0xB4, 0x02, 0xB2, 'x', 0xCD, 0x21, 0xEB, 0xFC}, 1000);
  EXPECT_EQ(run.result.reason, StopReason::budget_spent);
  EXPECT_EQ(run.output, std::string(499, 'x'));
}

}  // namespace
}  // namespace cpu::testing
