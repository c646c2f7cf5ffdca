// .COM programs on the in-process machine: small hand-assembled programs call the DOS and BIOS
// services and either print what they got or hand their registers back (five words on
// standard output: AX, BX, CX, DX and FLAGS). Also: the command tail, the stops this layer
// makes with their messages, files on a temporary folder, and random bytes run as programs.
#include "com/com_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cpu/tests/machine.h"
#include "com/com_console.h"
#include "testkit/long_names.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace com {
namespace {

using cpu::testing::Bytes;
using cpu::testing::Code;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;
using testkit::TestMachine;

constexpr std::uint16_t kBreak = 0x0100;
constexpr std::uint16_t kStopped = kStoppedExitCode;
constexpr std::uint16_t kCarry = 0x0001;
constexpr std::uint16_t kZero = 0x0040;

ComOptions test_options() {
  ComOptions options;
  options.environment = std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  return options;
}

// Ends a program: writes AX, BX, CX, DX and FLAGS as they are to standard output, then exits
// with code 0.
void hand_back_registers(Code& c) {
  c.emit({0x9C});                                      // PUSHF
  c.emit_with_address({0xA3}, "r_ax");                 // MOV [r_ax],AX
  c.emit_with_address({0x89, 0x1E}, "r_bx");           // MOV [r_bx],BX
  c.emit_with_address({0x89, 0x0E}, "r_cx");           // MOV [r_cx],CX
  c.emit_with_address({0x89, 0x16}, "r_dx");           // MOV [r_dx],DX
  c.emit({0x58});                                      // POP AX
  c.emit_with_address({0xA3}, "r_flags");              // MOV [r_flags],AX
  c.emit({0xB4, 0x40, 0xBB, 0x01, 0x00});              // MOV AH,40h ; MOV BX,1
  c.emit({0xB9, 0x0A, 0x00});                          // MOV CX,10
  c.emit_with_address({0xBA}, "r_ax");                 // MOV DX,r_ax
  c.emit({0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21});  // INT 21h ; MOV AX,4C00h ; INT 21h
  for (const char* name : {"r_ax", "r_bx", "r_cx", "r_dx", "r_flags"}) {
    c.label(name);
    c.emit({0x00, 0x00});
  }
}

struct Registers {
  std::uint16_t ax, bx, cx, dx, flags;
};

Registers registers_from(const std::string& output) {
  if (output.size() < 10) return {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
  const std::string tail = output.substr(output.size() - 10);
  const auto word = [&tail](int i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(tail[2 * i]) |
                                      static_cast<std::uint8_t>(tail[2 * i + 1]) << 8);
  };
  return {word(0), word(1), word(2), word(3), word(4)};
}

class ComProgramTest : public ::testing::Test {
 protected:
  std::uint16_t run(const Bytes& image, std::string_view tail = {}) {
    const dos::DosResult<std::uint16_t> word =
        run_com_image(tm.machine, image, "C:\\TEST.COM", tail, options);
    EXPECT_TRUE(word.ok());
    return word.ok() ? *word : 0xDEAD;
  }
  std::string output() const { return tm.console.bytes(); }

  TempFolder folder;
  ScopedCurrentDirectory cwd{folder.path()};
  TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", folder.path()}})};
  ComOptions options = test_options();
};

TEST_F(ComProgramTest, TheCommandTailIsInThePrefixAndRetEndsTheProgram) {
  Code c;
  c.emit({0x8A, 0x0E, 0x80, 0x00});        // MOV CL,[80h]
  c.emit({0x30, 0xED});                    // XOR CH,CH
  c.emit({0xBA, 0x81, 0x00});              // MOV DX,81h
  c.emit({0xBB, 0x01, 0x00, 0xB4, 0x40});  // MOV BX,1 ; MOV AH,40h
  c.emit({0xCD, 0x21});                    // INT 21h
  c.emit({0xA0, 0x81, 0x00});              // MOV AL,[81h] (the first byte of the tail)
  c.emit({0x8A, 0x16, 0x80, 0x00});        // MOV DL,[80h]
  c.emit({0x30, 0xF6, 0x89, 0xD6});        // XOR DH,DH ; MOV SI,DX
  c.emit({0x8A, 0x94, 0x81, 0x00});        // MOV DL,[SI+81h]: the byte after the tail
  c.emit({0xB4, 0x02, 0xCD, 0x21});        // MOV AH,2 ; INT 21h
  c.emit({0xC3});                          // RET, to INT 20h at the start of the prefix

  struct Case {
    std::string tail;
    std::string shown;
  };
  const Case cases[] = {
      {" /C copy a b", " /C copy a b\r"},
      {" words\rafter the CR", " words\r"},
      {"", "\r"},
      {std::string(200, 'x'), std::string(126, 'x') + "\r"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.tail));
    tm.console.clear();
    EXPECT_EQ(run(c.build(), k.tail), 0x0000);
    EXPECT_EQ(output(), k.shown);
  }
}

TEST_F(ComProgramTest, ServicesAnswerInRegisters) {
  struct Case {
    const char* name;
    std::function<void(Code&)> call;
    std::function<void(testkit::ScriptedKeyboard&)> keys;
    std::uint16_t ax, bx, cx, dx;
    std::uint16_t flags_mask, flags;
  };
  const auto none = [](testkit::ScriptedKeyboard&) {};
  const auto code = [](std::initializer_list<std::uint8_t> bytes) {
    return [code = Bytes(bytes)](Code& c) { c.text(std::string(code.begin(), code.end())); };
  };
  const auto file_call = [](std::initializer_list<std::uint8_t> before) {
    return [code = Bytes(before)](Code& c) {
      c.text(std::string(code.begin(), code.end()));
      c.emit_with_address({0xBA}, "name");  // MOV DX,name
      c.emit({0xCD, 0x21});
      c.short_to(0xEB, "done");  // JMP done
      c.label("name");
      c.text(std::string("NOPE.TXT", 9));
      c.label("done");
    };
  };
  const auto press = [](screen::KeyCode key) {
    return [key](testkit::ScriptedKeyboard& k) { k.press(key); };
  };
  const auto brk = [](testkit::ScriptedKeyboard& k) { k.press_break(); };
  // Registers start as DOS leaves them: AX 0, BX 0, CX 00FFh, DX the prefix's segment (1000h).
  const Case cases[] = {
      {"30h: DOS 6.22", code({0xB4, 0x30, 0xCD, 0x21}), none, 0x1606, 0xFF00, 0, 0x1000, 0, 0},
      {"3306h: the true version, 6.22", code({0xB8, 0x06, 0x33, 0xCD, 0x21}), none, 0x3306, 0x1606,
       0x00FF, 0, 0, 0},
      {"2Ah: the date", code({0xB4, 0x2A, 0xCD, 0x21}), none, 0x2A01, 0, 1994, 0x0307, 0, 0},
      {"2Ch: the time", code({0xB4, 0x2C, 0xCD, 0x21}), none, 0x2C00, 0, 0x0D2D, 0x1E19, 0, 0},
      // BREAK set on, read back, then VERIFY set on and read back: the machine's flags.
      {"3301h, 3300h: BREAK", code({0xB8, 0x01, 0x33, 0xB2, 0x01, 0xCD, 0x21, 0xB2, 0x07, 0xB0, 0x00, 0xCD, 0x21}),
       none, 0x3300, 0, 0x00FF, 0x1001, 0, 0},
      {"2Eh, 54h: VERIFY", code({0xB8, 0x01, 0x2E, 0xCD, 0x21, 0xB4, 0x54, 0xCD, 0x21}), none, 0x5401, 0,
       0x00FF, 0x1000, 0, 0},
      {"33h with a subfunction DOS does not know", code({0xB8, 0x63, 0x33, 0xCD, 0x21}), none, 0x33FF, 0,
       0x00FF, 0x1000, 0, 0},
      {"4Dh: no child ran", code({0xB4, 0x4D, 0xCD, 0x21}), none, 0, 0, 0x00FF, 0x1000, 0, 0},
      {"0Bh: no key", code({0xB4, 0x0B, 0xCD, 0x21}), none, 0x0B00, 0, 0x00FF, 0x1000, 0, 0},
      {"0Bh: a key waits", code({0xB4, 0x0B, 0xCD, 0x21}), press('k'), 0x0BFF, 0, 0x00FF, 0x1000, 0,
       0},
      {"06h: no key", code({0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21}), none, 0x0600, 0, 0x00FF, 0x10FF,
       kZero, kZero},
      {"06h: a key", code({0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21}), press('k'), 0x066B, 0, 0x00FF,
       0x10FF, kZero, 0},
      {"07h: Ctrl-C is a key", code({0xB4, 0x07, 0xCD, 0x21}), press(3), 0x0703, 0, 0x00FF, 0x1000,
       0, 0},
      {"16h/00h: a key with its scan code", code({0xB4, 0x00, 0xCD, 0x16}), press('a'), 0x1E61, 0,
       0x00FF, 0x1000, 0, 0},
      {"16h/10h: Enter", code({0xB4, 0x10, 0xCD, 0x16}), press(screen::keys::kEnter), 0x1C0D, 0, 0x00FF,
       0x1000, 0, 0},
      {"16h/00h: an extended key", code({0xB4, 0x00, 0xCD, 0x16}), press(screen::keys::kF1), 0x3B00, 0,
       0x00FF, 0x1000, 0, 0},
      {"16h/01h: no key", code({0xB4, 0x01, 0xCD, 0x16}), none, 0x0100, 0, 0x00FF, 0x1000, kZero,
       kZero},
      {"16h/01h: a Ctrl-C waits as 2E03h", code({0xB4, 0x01, 0xCD, 0x16}), brk, 0x2E03, 0, 0x00FF,
       0x1000, kZero, 0},
      {"16h/01h: the key stays for 00h", code({0xB4, 0x01, 0xCD, 0x16, 0xB4, 0x00, 0xCD, 0x16}),
       press('q'), 0x1071, 0, 0x00FF, 0x1000, kZero, 0},
      {"10h/03h: the cursor 02h set",
       code({0xB4, 0x02, 0xBA, 0x10, 0x05, 0xCD, 0x10, 0xB4, 0x03, 0xCD, 0x10}), none, 0x0300, 0,
       0x0607, 0x0510, 0, 0},
      {"10h/0Fh: 80 columns of mode 3", code({0xB4, 0x0F, 0xCD, 0x10}), none, 0x5003, 0, 0x00FF,
       0x1000, 0, 0},
      {"3Dh: a missing file", file_call({0xB8, 0x00, 0x3D}), none, 2, 0, 0x00FF, 0, kCarry, kCarry},
      {"3Dh: access code 3", file_call({0xB8, 0x03, 0x3D}), none, 12, 0, 0x00FF, 0, kCarry, kCarry},
      {"41h: a missing file", file_call({0xB4, 0x41}), none, 2, 0, 0x00FF, 0, kCarry, kCarry},
      {"3Eh: a handle never opened", code({0xB4, 0x3E, 0xBB, 0x63, 0x00, 0xCD, 0x21}), none, 6, 99,
       0x00FF, 0x1000, kCarry, kCarry},
      {"3Fh: standard input once closed",
       code({0xB4, 0x3E, 0x31, 0xDB, 0xCD, 0x21, 0xB4, 0x3F, 0xCD, 0x21}), none, 6, 0, 0x00FF,
       0x1000, kCarry, kCarry},
      {"42h: origin 3", code({0xB8, 0x03, 0x42, 0xCD, 0x21}), none, 1, 0, 0x00FF, 0x1000, kCarry,
       kCarry},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestMachine machine{tm.machine.environment};
    machine.clock.set_date({1994, 3, 7, 1});
    machine.clock.set_time(13, 45, 30, 25);
    k.keys(machine.keyboard);
    Code c;
    k.call(c);
    hand_back_registers(c);
    const dos::DosResult<std::uint16_t> word =
        run_com_image(machine.machine, c.build(), "C:\\TEST.COM", {}, options);
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(*word, 0);
    const Registers r = registers_from(machine.console.bytes());
    EXPECT_EQ(r.ax, k.ax);
    EXPECT_EQ(r.bx, k.bx);
    EXPECT_EQ(r.cx, k.cx);
    if (k.dx != 0) {
      EXPECT_EQ(r.dx, k.dx);
    }
    EXPECT_EQ(r.flags & k.flags_mask, k.flags);
  }
}

TEST_F(ComProgramTest, CharacterInputAndOutput) {
  struct Case {
    const char* name;
    std::function<void(Code&)> program;
    std::function<void(testkit::ScriptedKeyboard&)> keys;
    std::string output;
    std::uint16_t exit_word;
  };
  const auto exit_with_al = [](Code& c) { c.emit({0xB4, 0x4C, 0xCD, 0x21}); };
  const auto print_al = [](Code& c) { c.emit({0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21}); };
  const auto typed = [](std::string text) {
    return [text](testkit::ScriptedKeyboard& k) { k.type(text); };
  };
  // A line read by 0Ah into a buffer of `size`, printed back by handle; the count is the exit
  // code.
  const auto line_of = [](std::uint8_t size) {
    return [size](Code& c) {
      c.emit_with_address({0xBA}, "buffer");               // MOV DX,buffer
      c.emit({0xB4, 0x0A, 0xCD, 0x21});                    // MOV AH,0Ah ; INT 21h
      c.emit_with_address({0x8A, 0x0E}, "count");          // MOV CL,[count]
      c.emit({0x30, 0xED});                                // XOR CH,CH
      c.emit_with_address({0xBA}, "text");                 // MOV DX,text
      c.emit({0xBB, 0x01, 0x00, 0xB4, 0x40, 0xCD, 0x21});  // MOV BX,1 ; MOV AH,40h ; INT 21h
      c.emit_with_address({0xA0}, "count");                // MOV AL,[count]
      c.emit({0xB4, 0x4C, 0xCD, 0x21});                    // MOV AH,4Ch ; INT 21h
      c.label("buffer");
      c.emit({size});
      c.label("count");
      c.emit({0x00});
      c.label("text");
      c.text(std::string(32, '\0'));
    };
  };
  const Case cases[] = {
      {"02h, 40h to handle 1 and 09h keep their order",
       [](Code& c) {
         c.emit({0xB4, 0x02, 0xB2, 'a', 0xCD, 0x21});  // MOV AH,2 ; MOV DL,'a' ; INT 21h
         c.emit({0xB4, 0x40, 0xBB, 0x01, 0x00});       // MOV AH,40h ; MOV BX,1
         c.emit({0xB9, 0x02, 0x00});                   // MOV CX,2
         c.emit_with_address({0xBA}, "bc");            // MOV DX,bc
         c.emit({0xCD, 0x21});                         // INT 21h
         c.emit({0xB4, 0x09});                         // MOV AH,9
         c.emit_with_address({0xBA}, "d");             // MOV DX,d
         c.emit({0xCD, 0x21, 0xCD, 0x20});             // INT 21h ; INT 20h
         c.label("bc");
         c.text("bc");
         c.label("d");
         c.text("d\r\n$not shown");
       },
       typed(""), "abcd\r\n", 0},
      {"01h echoes the key and hands it over",
       [&](Code& c) {
         c.emit({0xB4, 0x01, 0xCD, 0x21});
         exit_with_al(c);
       },
       typed("x"), "x", 'x'},
      {"08h does not echo",
       [&](Code& c) {
         c.emit({0xB4, 0x08, 0xCD, 0x21});
         exit_with_al(c);
       },
       typed("y"), "", 'y'},
      {"08h ends the program at Ctrl-C",
       [&](Code& c) {
         c.emit({0xB4, 0x08, 0xCD, 0x21});
         exit_with_al(c);
       },
       typed("\x03"), "^C\r\n", kBreak},
      {"01h ends the program at the end of input",
       [&](Code& c) {
         c.emit({0xB4, 0x01, 0xCD, 0x21});
         exit_with_al(c);
       },
       typed(""), "^C\r\n", kBreak},
      {"16h/00h hands a Ctrl-C over as 2E03h, and does not act on it",
       [&](Code& c) {
         c.emit({0xB4, 0x00, 0xCD, 0x16});
         c.emit({0x50, 0x88, 0xE0});  // PUSH AX ; MOV AL,AH
         print_al(c);
         c.emit({0x58});  // POP AX
         exit_with_al(c);
       },
       [](testkit::ScriptedKeyboard& k) { k.press_break(); }, "\x2E", 0x03},
      {"16h/00h hands Ctrl-Break over as 0000h, and DOS's next console call acts on it",
       [&](Code& c) {
         c.emit({0xB4, 0x00, 0xCD, 0x16});
         c.emit({0xB4, 0x02, 0xB2, 'x', 0xCD, 0x21});  // MOV AH,2 ; MOV DL,'x' ; INT 21h
         exit_with_al(c);
       },
       [](testkit::ScriptedKeyboard& k) { k.press(0); }, "^C\r\n", kBreak},
      {"16h/00h ends the program at the end of input, without a word",
       [&](Code& c) {
         c.emit({0xB4, 0x00, 0xCD, 0x16});
         exit_with_al(c);
       },
       typed(""), "", kBreak},
      {"07h hands an extended key over as 0 and its scan code",
       [&](Code& c) {
         c.emit({0xB4, 0x07, 0xCD, 0x21});
         print_al(c);
         c.emit({0xB4, 0x07, 0xCD, 0x21});
         print_al(c);
         c.emit({0xCD, 0x20});
       },
       [](testkit::ScriptedKeyboard& k) { k.press(screen::keys::kF1); }, std::string("\0\x3B", 2), 0},
      {"0Ah echoes and edits the line", line_of(10), typed("hi\bo\r"), "hi\b \bo\rho", 2},
      {"0Ah rings the bell when the buffer is full", line_of(3), typed("abc\r"), "ab\a\rab", 2},
      {"3Fh on standard input reads a console line",
       [](Code& c) {
         c.emit({0xB4, 0x3F, 0x31, 0xDB});  // MOV AH,3Fh ; XOR BX,BX
         c.emit({0xB9, 0x14, 0x00});        // MOV CX,20
         c.emit_with_address({0xBA}, "text");
         c.emit({0xCD, 0x21, 0x89, 0xC1, 0x50});  // INT 21h ; MOV CX,AX ; PUSH AX
         c.emit({0xB4, 0x40, 0xBB, 0x01, 0x00});  // MOV AH,40h ; MOV BX,1
         c.emit({0xCD, 0x21, 0x58});              // INT 21h ; POP AX
         c.emit({0xB4, 0x4C, 0xCD, 0x21});        // MOV AH,4Ch ; INT 21h
         c.label("text");
         c.text(std::string(20, '\0'));
       },
       typed("abc\r"), "abc\r\nabc\r\n", 5},
      {"a vector set by 25h is taken by INT and read back by 35h",
       [](Code& c) {
         c.emit({0xB8, 0x60, 0x25});                    // MOV AX,2560h
         c.emit_with_address({0xBA}, "handler");        // MOV DX,handler
         c.emit({0xCD, 0x21, 0xCD, 0x60});              // INT 21h ; INT 60h
         c.emit({0xB8, 0x60, 0x35, 0xCD, 0x21});        // MOV AX,3560h ; INT 21h
         c.emit_with_address({0x81, 0xFB}, "handler");  // CMP BX,handler
         c.short_to(0x75, "bad");                       // JNZ bad
         c.emit({0xCD, 0x20});
         c.label("bad");
         c.emit({0xB8, 0x01, 0x4C, 0xCD, 0x21});  // MOV AX,4C01h ; INT 21h
         c.label("handler");
         c.emit({0xB4, 0x02, 0xB2, '!', 0xCD, 0x21, 0xCF});  // print "!" ; IRET
       },
       typed(""), "!", 0},
      {"a call through the DOS vector 35h gave reaches DOS",
       [](Code& c) {
         c.emit({0xB8, 0x21, 0x35, 0xCD, 0x21});        // MOV AX,3521h ; INT 21h
         c.emit_with_address({0x89, 0x1E}, "old");      // MOV [old],BX
         c.emit_with_address({0x8C, 0x06}, "old_seg");  // MOV [old_seg],ES
         c.emit({0xB4, 0x02, 0xB2, 'C', 0x9C});         // MOV AH,2 ; MOV DL,'C' ; PUSHF
         c.emit_with_address({0xFF, 0x1E}, "old");      // CALL FAR [old]
         c.emit({0xCD, 0x20});
         c.label("old");
         c.emit({0x00, 0x00});
         c.label("old_seg");
         c.emit({0x00, 0x00});
       },
       typed(""), "C", 0},
      {"HLT goes on",
       [](Code& c) {
         c.emit({0xF4, 0xB8, 0x07, 0x4C, 0xCD, 0x21});
       },
       typed(""), "", 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestMachine machine{tm.machine.environment};
    k.keys(machine.keyboard);
    Code c;
    k.program(c);
    const dos::DosResult<std::uint16_t> word =
        run_com_image(machine.machine, c.build(), "C:\\TEST.COM", {}, options);
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(*word, k.exit_word);
    EXPECT_EQ(machine.console.bytes(), k.output);
  }
}

TEST_F(ComProgramTest, FilesAreWrittenReadAndMovedThroughOnTheHost) {
  Code c;
  c.emit({0xB4, 0x3C, 0x31, 0xC9});  // MOV AH,3Ch ; XOR CX,CX
  c.emit_with_address({0xBA}, "name");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");                 // JC bad
  c.emit({0x89, 0xC3});                    // MOV BX,AX
  c.emit({0xB4, 0x40, 0xB9, 0x05, 0x00});  // MOV AH,40h ; MOV CX,5
  c.emit_with_address({0xBA}, "hello");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0xB8, 0x00, 0x42, 0x31, 0xC9, 0xBA, 0x01, 0x00});  // MOV AX,4200h ; XOR CX,CX ; MOV DX,1
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0xB4, 0x3F, 0xB9, 0x03, 0x00});  // MOV AH,3Fh ; MOV CX,3
  c.emit_with_address({0xBA}, "buffer");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0x53, 0x89, 0xC1});              // PUSH BX ; MOV CX,AX
  c.emit({0xBB, 0x01, 0x00, 0xB4, 0x40});  // MOV BX,1 ; MOV AH,40h
  c.emit_with_address({0xBA}, "buffer");
  c.emit({0xCD, 0x21, 0x5B});                          // INT 21h ; POP BX
  c.emit({0xB8, 0x02, 0x42, 0x31, 0xC9, 0x31, 0xD2});  // MOV AX,4202h ; XOR CX,CX ; XOR DX,DX
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0x50, 0xB4, 0x3E, 0xCD, 0x21, 0x58});  // PUSH AX ; MOV AH,3Eh ; INT 21h ; POP AX
  c.emit({0xB4, 0x4C, 0xCD, 0x21});              // exit with the size
  c.label("bad");
  c.emit({0xB8, 0xEE, 0x4C, 0xCD, 0x21});
  c.label("name");
  c.text(std::string("out.txt", 8));
  c.label("hello");
  c.text("hello");
  c.label("buffer");
  c.text("...");

  EXPECT_EQ(run(c.build()), 5);
  EXPECT_EQ(output(), "ell");
  EXPECT_EQ(folder.read("out.txt"), "hello");
}

TEST_F(ComProgramTest, AnEmptyWriteEndsTheFileAndDeleteRemovesOne) {
  folder.write("DATA.TXT", "0123456789");
  folder.write("GONE.TXT", "x");
  Code c;
  c.emit({0xB8, 0x02, 0x3D});  // MOV AX,3D02h
  c.emit_with_address({0xBA}, "data");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0x89, 0xC3});                                      // MOV BX,AX
  c.emit({0xB8, 0x00, 0x42, 0x31, 0xC9, 0xBA, 0x04, 0x00});  // MOV AX,4200h ; CX 0 ; DX 4
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0xB4, 0x40, 0x31, 0xC9, 0xCD, 0x21});  // MOV AH,40h ; XOR CX,CX ; INT 21h
  c.short_to(0x72, "bad");
  c.emit({0xB4, 0x3E, 0xCD, 0x21});  // MOV AH,3Eh ; INT 21h
  c.short_to(0x72, "bad");
  c.emit({0xB4, 0x41});
  c.emit_with_address({0xBA}, "gone");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0xCD, 0x20});
  c.label("bad");
  c.emit({0xB8, 0xEE, 0x4C, 0xCD, 0x21});
  c.label("data");
  c.text(std::string("data.txt", 9));
  c.label("gone");
  c.text(std::string("GONE.TXT", 9));

  EXPECT_EQ(run(c.build()), 0);
  EXPECT_EQ(folder.read("DATA.TXT"), "0123");
  EXPECT_FALSE(folder.exists("GONE.TXT"));
}

// A find first / find next loop prints the name DOS leaves in the transfer area for each match:
// every file of a folder of long names, each once, by its DOS name. The program sets its own
// transfer area, and reads a file by one of the names found.
TEST_F(ComProgramTest, AFindLoopReachesEveryFileByItsDosName) {
  const std::vector<testkit::LongNamedFile> files = testkit::long_named_files();
  for (const testkit::LongNamedFile& file : files) folder.write(file.host_name, file.bytes);
  Code c;
  c.emit({0xB4, 0x1A});  // MOV AH,1Ah
  c.emit_with_address({0xBA}, "area");
  c.emit({0xCD, 0x21});
  c.emit({0xB4, 0x4E, 0x31, 0xC9});  // MOV AH,4Eh ; XOR CX,CX
  c.emit_with_address({0xBA}, "pattern");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "done");
  c.label("match");
  c.emit_with_address({0xBE}, "found_name");  // MOV SI,found_name
  c.label("print");
  c.emit({0xAC, 0x08, 0xC0});  // LODSB ; OR AL,AL
  c.short_to(0x74, "end_of_name");
  c.emit({0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21});  // MOV DL,AL ; MOV AH,2 ; INT 21h
  c.short_to(0xEB, "print");
  c.label("end_of_name");
  c.emit({0xB4, 0x02, 0xB2, '\n', 0xCD, 0x21});  // MOV AH,2 ; MOV DL,0Ah ; INT 21h
  c.emit({0xB4, 0x4F, 0xCD, 0x21});              // MOV AH,4Fh ; INT 21h
  c.short_to(0x73, "match");
  c.label("done");
  c.emit({0xB4, 0x4C, 0xCD, 0x21});  // exit with AL, 12h after the last match
  c.label("pattern");
  c.text(std::string("*.*", 4));
  c.label("area");
  c.text(std::string(30, '\0'));
  c.label("found_name");
  c.text(std::string(13, '\0'));

  EXPECT_EQ(run(c.build()), 0x12);
  std::multiset<std::string> found;
  std::string names = output();
  for (std::size_t end; (end = names.find('\n')) != std::string::npos; names.erase(0, end + 1)) {
    found.insert(names.substr(0, end));
  }
  std::multiset<std::string> expected;
  for (const testkit::LongNamedFile& file : files) expected.insert(file.dos_name);
  EXPECT_EQ(found, expected);
}

TEST_F(ComProgramTest, BiosVideoDrawsAfterWhatDosWroteBeforeIt) {
  Code c;
  c.emit({0xB4, 0x02, 0xB2, 'a', 0xCD, 0x21});              // DOS: "a"
  c.emit({0xB4, 0x02, 0xB2, 'b', 0xCD, 0x21});              // DOS: "b"
  c.emit({0xB8, 'c', 0x0E, 0xCD, 0x10});                    // teletype "c"
  c.emit({0xB4, 0x02, 0xBA, 0x0A, 0x03, 0xCD, 0x10});       // cursor to row 3, column 10
  c.emit({0xB8, 'X', 0x09, 0xB3, 0x1E, 0xB9, 0x03, 0x00});  // 09h: "X" in 1Eh, 3 times
  c.emit({0xCD, 0x10});
  c.emit({0xB8, 'Y', 0x0A, 0xB9, 0x01, 0x00, 0xCD, 0x10});  // 0Ah: "Y", keeping 1Eh
  c.emit({0xB4, 0x02, 0xBA, 0x4E, 0x04, 0xCD, 0x10});       // cursor to row 4, column 78
  c.emit({0xB8, 'Z', 0x0A, 0xB9, 0x04, 0x00, 0xCD, 0x10});  // 0Ah: "Z" 4 times, into row 5
  c.emit({0xB4, 0x02, 0xBA, 0x0B, 0x03, 0xCD, 0x10});       // cursor to row 3, column 11
  c.emit({0xB8, 'W', 0x0A, 0xB9, 0x03, 0x00, 0xCD, 0x10});  // 0Ah: "W" 3 times over 1Eh, 07h
  c.emit({0xCD, 0x20});

  EXPECT_EQ(run(c.build()), 0);
  EXPECT_EQ(tm.rows()[0].substr(0, 4), "abc ");
  EXPECT_EQ(tm.rows()[3].substr(0, 15), std::string(10, ' ') + "YWWW ");
  EXPECT_EQ(tm.rows()[4].substr(78), "ZZ");
  EXPECT_EQ(tm.rows()[5].substr(0, 3), "ZZ ");
  EXPECT_EQ(tm.screen.cell(3, 12), (screen::Cell{'W', 0x1E}));
  EXPECT_EQ(tm.screen.cell(3, 13), (screen::Cell{'W', screen::kNormalAttribute}));
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{3, 11}));
  EXPECT_EQ(tm.screen.cell(3, 10), (screen::Cell{'Y', 0x1E}));
}

TEST_F(ComProgramTest, BiosScrollsAWindowAndClears) {
  struct Case {
    const char* name;
    std::uint16_t ax, dx;
    std::vector<std::string> rows;  // the first four rows, trimmed
  };
  const Case cases[] = {
      {"up by one in rows 0-2", 0x0601, 0x024F, {"two", "three", "", "four"}},
      {"down by one in rows 0-2", 0x0701, 0x024F, {"", "one", "two", "four"}},
      {"0 lines clears the window", 0x0600, 0x0104, {"", "", "three", "four"}},
      {"up within columns 0-1", 0x0601, 0x0301, {"twe", "tho", "foree", "  ur"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestMachine machine{tm.machine.environment};
    Code c;
    c.emit({0xB4, 0x09});
    c.emit_with_address({0xBA}, "text");
    c.emit({0xCD, 0x21});
    c.emit({0xB8, static_cast<std::uint8_t>(k.ax), static_cast<std::uint8_t>(k.ax >> 8)});
    c.emit({0xB7, 0x70, 0x31, 0xC9});  // MOV BH,70h ; XOR CX,CX
    c.emit({0xBA, static_cast<std::uint8_t>(k.dx), static_cast<std::uint8_t>(k.dx >> 8)});
    c.emit({0xCD, 0x10, 0xCD, 0x20});
    c.label("text");
    c.text("one\r\ntwo\r\nthree\r\nfour$");
    ASSERT_TRUE(run_com_image(machine.machine, c.build(), "C:\\TEST.COM", {}, options).ok());
    for (int row = 0; row < 4; ++row) {
      std::string text = machine.rows()[static_cast<std::size_t>(row)];
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, k.rows[static_cast<std::size_t>(row)]) << "row " << row;
    }
  }
  TestMachine machine{tm.machine.environment};
  const Bytes clear{0xB8, 0x00, 0x06, 0xB7, 0x70, 0x31, 0xC9, 0xBA, 0x4F, 0x18, 0xCD, 0x10, 0xC3};
  ASSERT_TRUE(run_com_image(machine.machine, clear, "C:\\TEST.COM", {}, options).ok());
  EXPECT_EQ(machine.screen.cell(24, 79), (screen::Cell{' ', 0x70}));
}

TEST_F(ComProgramTest, TheLayerStopsAProgramWithALineSayingWhy) {
  struct Case {
    const char* name;
    Bytes image;
    std::optional<std::uint64_t> limit;  // none unless asked for
    std::string output;
  };
  const Case cases[] = {
      {"an EXEC subfunction not offered",
       {0xB8, 0x01, 0x4B, 0xCD, 0x21},
       std::nullopt,
       "TEST.COM stopped: INT 21h function 4B01h is not available\r\n"},
      {"a DOS function not offered",
       {0xB4, 0x71, 0xCD, 0x21},
       std::nullopt,
       "TEST.COM stopped: INT 21h function 71h is not available\r\n"},
      {"an interrupt nobody serves",
       {0xB4, 0x12, 0xCD, 0x60},
       std::nullopt,
       "TEST.COM stopped: INT 60h function 12h is not available\r\n"},
      {"a video function not offered",
       {0xB4, 0x4F, 0xCD, 0x10},
       std::nullopt,
       "TEST.COM stopped: INT 10h function 4Fh is not available\r\n"},
      {"a graphics mode",
       {0xB8, 0x13, 0x00, 0xCD, 0x10},
       std::nullopt,
       "TEST.COM stopped: INT 10h function 00h for mode 13h is not available\r\n"},
      {"a video page beyond the first",
       {0xB8, 0x01, 0x05, 0xCD, 0x10},
       std::nullopt,
       "TEST.COM stopped: INT 10h function 0501h is not available\r\n"},
      {"a keyboard function not offered",
       {0xB4, 0x09, 0xCD, 0x16},
       std::nullopt,
       "TEST.COM stopped: INT 16h function 09h is not available\r\n"},
      {"a clock function not offered",
       {0xB4, 0x0A, 0xCD, 0x1A},
       std::nullopt,
       "TEST.COM stopped: INT 1Ah function 0Ah is not available\r\n"},
      {"a multiplex function other than an installation check",
       {0xB8, 0x80, 0x16, 0xCD, 0x2F},
       std::nullopt,
       "TEST.COM stopped: INT 2Fh function 1680h is not available\r\n"},
      {"an invalid instruction, after output",
       {0xB4, 0x02, 0xB2, 'x', 0xCD, 0x21, 0xFF, 0xD8},
       std::nullopt,
       "x\r\nTEST.COM stopped: invalid instruction FFh at 1000:0106\r\n"},
      {"a division by zero", {0x31, 0xDB, 0xF7, 0xF3}, std::nullopt, "Divide overflow\r\n"},
      {"a program that never ends",
       {0xEB, 0xFE},
       1000,
       "TEST.COM stopped: still running after 1000 steps\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestMachine machine{tm.machine.environment};
    ComOptions bounded = options;
    bounded.step_limit = k.limit;
    const dos::DosResult<std::uint16_t> word =
        run_com_image(machine.machine, k.image, "C:\\TOOLS\\TEST.COM", {}, bounded);
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(*word, kStopped);
    EXPECT_EQ(machine.console.bytes(), k.output);
  }
}

TEST_F(ComProgramTest, CtrlCBreaksOffAProgramThatWritesWithoutEnd) {
  const Bytes printer{0xB4, 0x02, 0xB2, 'x', 0xCD, 0x21, 0xEB, 0xFC};  // "x" forever
  options.step_limit = 1'000'000;
  tm.keyboard.press_break();
  EXPECT_EQ(run(printer), kBreak);
  const std::string shown = output();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "^C\r\n");
  EXPECT_LE(shown.size(), 2 * ComOutput::kChunk);

  TestMachine untouched{tm.machine.environment};
  const dos::DosResult<dos::ExitWord> word =
      run_com_image(untouched.machine, printer, "C:\\TEST.COM", {}, options);
  ASSERT_TRUE(word.ok());
  EXPECT_EQ(*word, kStopped);
}

TEST_F(ComProgramTest, CtrlCBreaksOffALoopThatCallsNothing) {
  const Bytes loop{0xEB, 0xFE};  // JMP to itself
  options.step_limit = 100'000'000;
  tm.keyboard.press_break();
  EXPECT_EQ(run(loop), kBreak);
  EXPECT_EQ(output(), "^C\r\n");
}

// DOS has no step limit: a program computing for well over the 400 million steps the layer
// once stopped every program at ends with its result.
TEST_F(ComProgramTest, AProgramComputesForAsLongAsItTakes) {
  constexpr std::uint16_t kOuter = 1530;  // 1530 x (65535 x 4 + 3) steps: just over 401 million
  Code c;
  c.emit({0xB8, 0x01, 0x00, 0xBB, 0x03, 0x00});  // MOV AX,1 ; MOV BX,3
  c.emit({0x31, 0xD2});                          // XOR DX,DX
  c.emit({0xBF, kOuter & 0xFF, kOuter >> 8});    // MOV DI,outer
  c.label("top");
  c.emit({0xB9, 0xFF, 0xFF});  // MOV CX,65535
  c.label("inner");
  c.emit({0x01, 0xD8, 0x31, 0xC2, 0x46});  // ADD AX,BX ; XOR DX,AX ; INC SI
  c.short_to(0xE2, "inner");               // LOOP inner
  c.emit({0x4F});                          // DEC DI
  c.short_to(0x75, "top");                 // JNZ top
  hand_back_registers(c);
  std::uint16_t ax = 1;
  std::uint16_t dx = 0;
  for (std::uint64_t i = 0; i < std::uint64_t{kOuter} * 65535; ++i) {
    ax = static_cast<std::uint16_t>(ax + 3);
    dx ^= ax;
  }
  EXPECT_EQ(run(c.build()), 0);
  EXPECT_EQ(registers_from(output()).dx, dx);
}

// A signal the host holds while a program computes ends it at the next slice, whether it calls
// nothing or spends its time in DOS calls; the run answers 128 plus the signal's number.
TEST_F(ComProgramTest, AHeldSignalEndsARunaway) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"a loop that calls nothing", {0xEB, 0xFE}},
      {"a loop of DOS calls", {0xB4, 0x2C, 0xCD, 0x21, 0xEB, 0xFA}},  // get the time, forever
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestMachine machine{tm.machine.environment};
    HeldSignals held;
    options.held_signals = &held;
    // Stands for the signal handler, which holds a signal only while the program computes.
    std::thread handler([&held] {
      while (!held.hold(SIGTERM)) std::this_thread::yield();
    });
    const dos::DosResult<dos::ExitWord> word =
        run_com_image(machine.machine, k.image, "C:\\TEST.COM", {}, options);
    handler.join();
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(*word, 128 + SIGTERM);
    EXPECT_EQ(machine.console.bytes(), "");
    EXPECT_FALSE(held.hold(SIGTERM)) << "still held after the run";
  }
}

TEST_F(ComProgramTest, ImagesThatCannotRun) {
  folder.make_folder("DIR.COM");
  folder.write("BIG.COM", std::string(kMaxComImage + 1, '\xC3'));
  std::string largest_image(kMaxComImage, '\0');
  largest_image[0] = '\xC3';
  folder.write("LARGEST.COM", largest_image);
  EXPECT_EQ(run_com_program(tm.machine, folder / "MISSING.COM", {}, options).error(),
            dos::DosError::kFileNotFound);
  EXPECT_EQ(run_com_program(tm.machine, folder / "DIR.COM", {}, options).error(),
            dos::DosError::kAccessDenied);
  EXPECT_EQ(run_com_program(tm.machine, folder / "BIG.COM", {}, options).error(),
            dos::DosError::kInsufficientMemory);
  const dos::DosResult<std::uint16_t> largest =
      run_com_program(tm.machine, folder / "LARGEST.COM", {}, options);
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(*largest, 0);
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

// Whatever the bytes, the run ends by the program's own exit, a break, or the layer stopping
// it; it never takes the host down, never waits, and leaves no file of the host open.
TEST(ComRobustness, RandomBytesAsProgramsNeverHarmTheHost) {
  TempFolder folder;
  ScopedCurrentDirectory cwd(folder.path());
  ComOptions options = test_options();
  options.step_limit = 200'000;
  const std::size_t descriptors = open_descriptors();
  std::mt19937 random(8086);
  int stopped = 0;
  int breaks = 0;
  for (int i = 0; i < 400; ++i) {
    auto machine = std::make_unique<TestMachine>(
        testkit::environment_of({{"DOSDECK_DRIVE_C", folder.path()}}));
    if (i % 3 == 0) machine->keyboard.type("y\rn\x1b");
    if (i % 3 == 1) machine->keyboard.press_break();
    Bytes image(std::uniform_int_distribution<std::size_t>(1, 4096)(random));
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(random());
    // Half of them call the services often, with whatever the registers hold.
    if (i % 2 == 0) {
      constexpr std::uint8_t kServices[] = {0x21, 0x21, 0x21, 0x10, 0x16};
      for (std::size_t at = 0; at + 1 < image.size(); at += 1 + random() % 24) {
        image[at] = 0xCD;
        image[at + 1] = kServices[random() % std::size(kServices)];
      }
    }
    const dos::DosResult<std::uint16_t> word =
        run_com_image(machine->machine, image, "C:\\RANDOM.COM", {}, options);
    ASSERT_TRUE(word.ok());
    EXPECT_LE(*word >> 8, 1);
    if (*word == kStopped) ++stopped;
    if (*word >> 8 == 1) ++breaks;
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_GT(stopped, 0);
  EXPECT_GT(breaks, 0);
}

}  // namespace
}  // namespace com
