// Programs on the machine that use DOS's memory and start others: hand-assembled .COM and .EXE
// files in a temporary folder print what DOS answered them, as hex words with a blank after
// each, so one expected text shows every answer in order.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/com_program.h"
#include "testkit/program_code.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace com {
namespace {

using testkit::ProgramCode;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;
using testkit::TestMachine;

// Prints BX in hex and a blank; changes AX, BX, CX and DX.
void show_bx(ProgramCode& p) {
  p.call("hex");
  p.bytes({0xB2, ' ', 0xB4, 0x02, 0xCD, 0x21});  // MOV DL,' ' ; MOV AH,2 ; INT 21h
}
// Prints AX, then BX as they are.
void show_ax_bx(ProgramCode& p) {
  p.bytes({0x89, 0xDE, 0x89, 0xC3});  // MOV SI,BX ; MOV BX,AX
  show_bx(p);
  p.bytes({0x89, 0xF3});  // MOV BX,SI
  show_bx(p);
}
// Prints FFFF when the carry flag is set, else 0000.
void show_carry(ProgramCode& p) {
  p.bytes({0x19, 0xDB});  // SBB BX,BX
  show_bx(p);
}
void show_ax(ProgramCode& p) {
  p.bytes({0x89, 0xC3});  // MOV BX,AX
  show_bx(p);
}
// Ends with the exit code, and holds the routine the program calls.
void end_with(ProgramCode& p, std::uint8_t code) {
  p.bytes({0xB8, code, 0x4C, 0xCD, 0x21});  // MOV AX,4Cxxh ; INT 21h
  p.print_hex_routine("hex");
}
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class ExeProgramTest : public ::testing::Test {
 protected:
  ExeProgramTest() {
    options.environment = std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  }

  std::uint16_t run(const std::string& name) {
    const dos::DosResult<dos::ExitWord> word = run_com_program(tm.machine, folder / name, {}, options);
    EXPECT_TRUE(word.ok()) << code_of(word.error());
    return word.ok() ? *word : 0xDEAD;
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    folder.write(name, text_of(bytes));
  }

  TempFolder folder;
  ScopedCurrentDirectory cwd{folder.path()};
  TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", folder.path()}})};
  ComOptions options;
};

// A .COM program owns all memory at its start; it gives some back, takes blocks, frees them,
// grows and shrinks, and at last spoils a header.
TEST_F(ExeProgramTest, MemoryFunctionsAnswerAsDosAnswers) {
  ProgramCode p;
  p.bytes({0xB4, 0x62, 0xCD, 0x21});  // 62h: the prefix
  show_bx(p);
  p.bytes({0xB4, 0x50, 0xBB, 0x00, 0x20, 0xCD, 0x21});  // 50h: 2000h is the running program's
  p.bytes({0xB4, 0x51, 0xCD, 0x21});                    // 51h
  show_bx(p);
  p.bytes({0xB4, 0x50, 0xBB, 0x00, 0x10, 0xCD, 0x21});  // 50h: back to 1000h
  p.bytes({0xB4, 0x48, 0xBB, 0x01, 0x00, 0xCD, 0x21});  // 48h: one paragraph, none free
  show_ax_bx(p);
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0x10, 0xCD, 0x21});  // 4Ah: keep 64 KB
  show_carry(p);
  p.bytes({0xB4, 0x48, 0xBB, 0xFF, 0xFF, 0xCD, 0x21});  // 48h: FFFFh, more than is free
  show_ax_bx(p);
  p.bytes({0xB4, 0x48, 0xBB, 0x00, 0x01, 0xCD, 0x21});  // 48h: 100h paragraphs
  p.bytes({0x89, 0xC7});                                // MOV DI,AX
  show_ax(p);
  p.bytes({0x89, 0xF8, 0x48, 0x8E, 0xC0});              // MOV AX,DI ; DEC AX ; MOV ES,AX
  p.bytes({0x26, 0x8B, 0x1E, 0x01, 0x00});              // MOV BX,ES:[1]: the block's owner
  show_bx(p);
  p.bytes({0x8C, 0xC8, 0x8E, 0xC0});                    // MOV AX,CS ; MOV ES,AX
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0x12, 0xCD, 0x21});  // 4Ah: grow into the used block
  show_ax_bx(p);
  p.bytes({0x8E, 0xC7, 0xB4, 0x49, 0xCD, 0x21});        // MOV ES,DI ; 49h
  show_carry(p);
  p.bytes({0xB8, 0x34, 0x12, 0x8E, 0xC0, 0xB4, 0x49, 0xCD, 0x21});  // 49h of 1234h: no block
  show_ax(p);
  p.bytes({0x8C, 0xC8, 0x8E, 0xC0});                    // MOV AX,CS ; MOV ES,AX
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0x20, 0xCD, 0x21});  // 4Ah: grow into the freed block
  show_carry(p);
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0xA0, 0xCD, 0x21});  // 4Ah: more than there is
  show_ax_bx(p);
  p.bytes({0xB4, 0x48, 0xBB, 0x01, 0x00, 0xCD, 0x21});  // 48h: it took all there was
  show_ax_bx(p);
  p.bytes({0xB8, 0xFF, 0x0F, 0x8E, 0xC0});              // MOV AX,0FFFh ; MOV ES,AX
  p.bytes({0x26, 0xC6, 0x06, 0x00, 0x00, 'X'});         // MOV BYTE ES:[0],'X': its own header
  p.bytes({0xB4, 0x48, 0xBB, 0x01, 0x00, 0xCD, 0x21});  // 48h
  show_ax(p);
  p.bytes({0x8C, 0xC8, 0x8E, 0xC0});                    // MOV AX,CS ; MOV ES,AX
  p.bytes({0xB4, 0x4A, 0xBB, 0x10, 0x00, 0xCD, 0x21});  // 4Ah
  show_ax(p);
  end_with(p, 0);
  write("MEM.COM", p.image());
  EXPECT_EQ(run("MEM.COM"), 0);
  EXPECT_EQ(tm.console.bytes(),
            "1000 2000 "
            "0008 0000 "  // the program holds all memory
            "0000 "
            "0008 7FFF "  // what it gave back, less the header
            "2001 1000 "  // the block after its own, owned by it
            "0008 1000 "  // its own block cannot grow into a used one
            "0000 0009 "
            "0000 "
            "0008 9000 "  // grown as far as it could: to the top of memory
            "0008 0000 "
            "0007 0009 ");
}

// The parent .COM program: tries EXEC while it holds all memory, shrinks, then starts each
// child named below and prints what it got back: AX, the carry, BP and SP, which it set before
// the call, and the exit word of function 4Dh.
std::vector<std::uint8_t> parent_program(const std::vector<std::string>& children) {
  ProgramCode p;
  const auto exec = [&p](const std::string& name) {
    p.bytes({0xBD, 0x34, 0x12, 0xB8, 0x00, 0x4B});  // MOV BP,1234h ; MOV AX,4B00h
    p.with_address({0xBA}, name);                   // MOV DX,name
    p.with_address({0xBB}, "block");                // MOV BX,block
    p.bytes({0xCD, 0x21});
  };
  p.with_address({0x8C, 0x0E}, "tail_segment");  // MOV [tail_segment],CS
  p.with_address({0x8C, 0x0E}, "fcb1_segment");
  p.with_address({0x8C, 0x0E}, "fcb2_segment");
  exec("child0");
  show_ax(p);                                    // 8: all memory is the parent's
  p.bytes({0xBC, 0xFE, 0x0F});                   // MOV SP,0FFEh
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0x01, 0xCD, 0x21});  // 4Ah: keep 4 KB
  p.bytes({0xB4, 0x48, 0xBB, 0xFF, 0xFF, 0xCD, 0x21});  // 48h: what is free
  show_bx(p);
  for (std::size_t i = 0; i < children.size(); ++i) {
    exec("child" + std::to_string(i));
    p.bytes({0x19, 0xFF});  // SBB DI,DI: the carry
    show_ax(p);
    p.bytes({0x89, 0xFB});  // MOV BX,DI
    show_bx(p);
    p.bytes({0x89, 0xEB});  // MOV BX,BP
    show_bx(p);
    p.bytes({0x89, 0xE3});  // MOV BX,SP
    show_bx(p);
    p.bytes({0xB4, 0x4D, 0xCD, 0x21});  // 4Dh
    show_ax(p);
  }
  p.bytes({0xB4, 0x48, 0xBB, 0xFF, 0xFF, 0xCD, 0x21});  // 48h: all the children's memory is back
  show_bx(p);
  end_with(p, 0);
  for (std::size_t i = 0; i < children.size(); ++i) {
    p.label("child" + std::to_string(i));
    for (char c : children[i]) p.bytes({static_cast<std::uint8_t>(c)});
    p.bytes({0});
  }
  p.label("block");
  p.word(0);  // a copy of the parent's environment
  p.with_address({}, "tail");
  p.label("tail_segment").word(0).word(0x5C);
  p.label("fcb1_segment").word(0).word(0x6C);
  p.label("fcb2_segment").word(0);
  p.label("tail").bytes({6, ' ', 'h', 'e', 'l', 'l', 'o', '\r'});
  return p.image();
}

// Prints its tail, "|", the name after its environment, "|", and ends with 2Ah.
std::vector<std::uint8_t> child_com() {
  ProgramCode p;
  p.bytes({0x8A, 0x0E, 0x80, 0x00, 0x30, 0xED});              // MOV CL,[80h] ; XOR CH,CH
  p.bytes({0xBA, 0x81, 0x00, 0xBB, 0x01, 0x00, 0xB4, 0x40});  // MOV DX,81h ; MOV BX,1 ; MOV AH,40h
  p.bytes({0xCD, 0x21, 0xB2, '|', 0xB4, 0x02, 0xCD, 0x21});
  p.bytes({0x8E, 0x06, 0x2C, 0x00, 0x31, 0xFF});  // MOV ES,[2Ch] ; XOR DI,DI
  p.label("scan").bytes({0x26, 0x83, 0x3D, 0x00});  // CMP WORD ES:[DI],0
  p.short_jump(0x74, "found");
  p.bytes({0x47});  // INC DI
  p.short_jump(0xEB, "scan");
  p.label("found").bytes({0x83, 0xC7, 0x04});  // ADD DI,4: past the NULs and 0001h
  p.label("show").bytes({0x26, 0x8A, 0x15, 0x08, 0xD2});  // MOV DL,ES:[DI] ; OR DL,DL
  p.short_jump(0x74, "done");
  p.bytes({0xB4, 0x02, 0xCD, 0x21, 0x47});
  p.short_jump(0xEB, "show");
  p.label("done").bytes({0xB2, '|', 0xB4, 0x02, 0xCD, 0x21});
  p.bytes({0xB8, 0x2A, 0x4C, 0xCD, 0x21});
  return p.image();
}

// An .EXE whose data segment is relocated: prints "exe", then "=" when function 62h gives the
// prefix DOS passed in ES, and ends with 7.
std::vector<std::uint8_t> child_exe() {
  ProgramCode p(0);
  p.with_segment({0xB8}, 0x0003);  // MOV AX,seg data
  p.bytes({0x8E, 0xD8, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD, 0x21});  // MOV DS,AX ; MOV DX,0 ; 09h
  p.bytes({0xB4, 0x62, 0xCD, 0x21, 0x8C, 0xC0, 0x39, 0xC3});  // 62h ; MOV AX,ES ; CMP BX,AX
  p.bytes({0xB2, '='});
  p.short_jump(0x74, "same");
  p.bytes({0xB2, '!'});
  p.label("same").bytes({0xB4, 0x02, 0xCD, 0x21, 0xB8, 0x07, 0x4C, 0xCD, 0x21});
  while (p.size() < 0x30) p.bytes({0x90});
  p.bytes({'e', 'x', 'e', '$'});
  return testkit::exe_file(p.image(), p.relocations(), {0x20, 0x40, 0x0004, 0x0100, 0, 0});
}

TEST_F(ExeProgramTest, ExecRunsChildrenInTheMemoryTheParentLeftFree) {
  write("CHILD.COM", child_com());
  // A host name that is no DOS name is found by its alias, and the child goes by it.
  write("long child.com", child_com());
  write("CHILD.EXE", child_exe());
  // DOS runs an "MZ" file as an .EXE image, whatever its name.
  write("NAMED.COM", child_exe());
  write("BAD.COM", {0xB8, 0x01, 0x4B, 0xCD, 0x21});  // 4B01h, which the machine does not offer
  write("BREAK.COM", {0xB4, 0x01, 0xCD, 0x21, 0xCD, 0x20});  // reads a key
  tm.keyboard.type("\x03");
  write("PARENT.COM", parent_program({"CHILD.COM", "LONGCH~1.COM", "CHILD.EXE", "NAMED.COM",
                                      "BAD.COM", "BREAK.COM", "SUB\\NONE.COM", "NONE.COM"}));
  EXPECT_EQ(run("PARENT.COM"), 0);
  // The carry clear, the registers and the stack as they were at the call.
  const std::string back = "4B00 0000 1234 0FFE ";
  EXPECT_EQ(tm.console.bytes(),
            "0008 "
            "8EFF "  // free after the parent shrank
            " hello|C:\\CHILD.COM|" + back + "002A "
            " hello|C:\\LONGCH~1.COM|" + back + "002A "
            "exe=" + back + "0007 "
            "exe=" + back + "0007 "
            "\r\nBAD.COM stopped: INT 21h function 4B01h is not available\r\n" + back + "00FF "
            "^C\r\n" + back + "0100 "
            "0003 FFFF 1234 0FFE 0000 "  // path not found; the last exit word was handed out
            "0002 FFFF 1234 0FFE 0000 "  // file not found
            "8EFF ");
}

// An overlay goes where the program says, relocated by the factor it gives, and gets nothing
// else: no prefix, no memory of its own.
TEST_F(ExeProgramTest, AnOverlayIsLoadedWhereTheProgramSays) {
  write("CHILD.EXE", child_exe());
  ProgramCode p;
  p.bytes({0xBC, 0xFE, 0x0F});                          // MOV SP,0FFEh
  p.bytes({0xB4, 0x4A, 0xBB, 0x00, 0x01, 0xCD, 0x21});  // 4Ah: keep 4 KB
  p.bytes({0xB4, 0x48, 0xBB, 0x10, 0x00, 0xCD, 0x21});  // 48h: 10h paragraphs for it
  p.bytes({0x89, 0xC7});                                // MOV DI,AX
  p.with_address({0x89, 0x3E}, "segment");              // MOV [segment],DI
  p.with_address({0x89, 0x3E}, "factor");               // MOV [factor],DI
  p.bytes({0xB8, 0x03, 0x4B, 0x0E, 0x07});              // MOV AX,4B03h ; PUSH CS ; POP ES
  p.with_address({0xBA}, "name");
  p.with_address({0xBB}, "segment");
  p.bytes({0xCD, 0x21});
  show_carry(p);
  p.bytes({0x8E, 0xC7, 0x26, 0x8B, 0x1E, 0x01, 0x00});  // MOV ES,DI ; MOV BX,ES:[1]
  show_bx(p);
  p.bytes({0x26, 0x8B, 0x1E, 0x30, 0x00});              // MOV BX,ES:[30h]: its data
  show_bx(p);
  p.bytes({0xB4, 0x48, 0xBB, 0xFF, 0xFF, 0xCD, 0x21});  // 48h: what is free
  show_bx(p);
  end_with(p, 0);
  p.label("name").bytes({'C', 'H', 'I', 'L', 'D', '.', 'E', 'X', 'E', 0});
  p.label("segment").word(0);
  p.label("factor").word(0);
  write("OVERLAY.COM", p.image());
  EXPECT_EQ(run("OVERLAY.COM"), 0);
  // The block at 1101h, its segment word relocated by 1101h; 8EFFh free less the block.
  EXPECT_EQ(tm.console.bytes(), "0000 1104 7865 8EEE ");
}

// A child that is neither .COM nor .EXE but the host's runs as the machine runs host programs.
TEST_F(ExeProgramTest, ExecStartsAHostProgram) {
  folder.write("tool", "#!/bin/sh\nexit 5\n");
  ASSERT_EQ(chmod((folder / "tool").c_str(), 0755), 0);
  tm.programs.answer(0x0003);
  tm.programs.answer(0x0005);
  write("PARENT.COM", parent_program({"TOOL"}));
  EXPECT_EQ(run("PARENT.COM"), 0);
  // It needs none of the machine's memory: it starts before the parent shrinks too.
  EXPECT_EQ(tm.console.bytes(), "4B00 8EFF 4B00 0000 1234 0FFE 0005 8EFF ");
  ASSERT_EQ(tm.programs.starts().size(), 2u);
  const testkit::RecordedStart& start = tm.programs.starts()[1];
  EXPECT_TRUE(std::filesystem::equivalent(start.program, folder / "tool"));
  EXPECT_EQ(start.tail, " hello");
  EXPECT_EQ(start.environment.value("COMSPEC"), "C:\\COMMAND.COM");
}

}  // namespace
}  // namespace com
