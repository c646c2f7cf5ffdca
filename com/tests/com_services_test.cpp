// The DOS and BIOS services beyond characters and plain files, one table per family. Each case
// is a short run of calls (registers set, names at DS:DX and ES:DI, a 64-byte buffer at DS:SI)
// made by a hand-assembled program that hands back the last call's registers and the buffer;
// the host folder behind drive C is looked at after the run where the call changes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "com/com_program.h"
#include "com/program_clock.h"
#include "cpu/tests/machine.h"
#include "dos/dos_time.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace com {
namespace {

using cpu::testing::Code;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;
using testkit::TestMachine;

constexpr std::uint16_t kCarry = 0x0001;
constexpr std::uint16_t kZero = 0x0040;
constexpr std::size_t kBuffer = 64;

struct Call {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  // When set, DS:DX points at it (with a NUL after it) instead of holding `dx`.
  std::optional<std::string> name{};
  // DS:DX points at the buffer.
  bool dx_at_buffer = false;
  // When set, ES:DI points at it (with a NUL after it); else at the buffer.
  std::optional<std::string> second{};
  std::uint8_t vector = 0x21;
  // BX takes the AX the call before answered: the handle it opened.
  bool handle_from_before = false;
  // BX stays as the call before left it.
  bool keep_bx = false;
};

struct Answer {
  std::uint16_t ax, bx, cx, dx, flags;
  std::string buffer;  // the 64 bytes at DS:SI after the calls
  std::string output;  // what the program wrote before its hand-back
  std::uint16_t exit_word;
};

void emit_word(Code& c, std::uint8_t opcode, std::uint16_t value) {
  c.emit({opcode, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

// The calls, then the last call's registers and the buffer written by handle 1: the buffer's 64
// bytes, then AX, BX, CX, DX and FLAGS.
Code program_of(const std::vector<Call>& calls) {
  Code c;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const std::string n = std::to_string(i);
    if (call.handle_from_before) {
      c.emit({0x89, 0xC3});  // MOV BX,AX
    } else if (!call.keep_bx) {
      emit_word(c, 0xBB, call.bx);
    }
    emit_word(c, 0xB8, call.ax);
    emit_word(c, 0xB9, call.cx);
    if (call.name) {
      c.emit_with_address({0xBA}, "name" + n);  // MOV DX,name
    } else if (call.dx_at_buffer) {
      c.emit_with_address({0xBA}, "buffer");
    } else {
      emit_word(c, 0xBA, call.dx);
    }
    c.emit_with_address({0xBE}, "buffer");                               // MOV SI,buffer
    c.emit_with_address({0xBF}, call.second ? "second" + n : "buffer");  // MOV DI,...
    c.emit({0x0E, 0x07});                                                // PUSH CS ; POP ES
    c.emit({0xCD, call.vector});
  }
  c.emit({0x9C});                             // PUSHF
  c.emit_with_address({0xA3}, "r_ax");        // MOV [r_ax],AX
  c.emit_with_address({0x89, 0x1E}, "r_bx");  // MOV [r_bx],BX
  c.emit_with_address({0x89, 0x0E}, "r_cx");  // MOV [r_cx],CX
  c.emit_with_address({0x89, 0x16}, "r_dx");  // MOV [r_dx],DX
  c.emit({0x58});                             // POP AX
  c.emit_with_address({0xA3}, "r_flags");     // MOV [r_flags],AX
  c.emit({0x0E, 0x1F});                       // PUSH CS ; POP DS
  c.emit({0xB4, 0x40, 0xBB, 0x01, 0x00});     // MOV AH,40h ; MOV BX,1
  emit_word(c, 0xB9, kBuffer + 10);           // MOV CX,74
  c.emit_with_address({0xBA}, "buffer");      // MOV DX,buffer
  c.emit({0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string n = std::to_string(i);
    if (calls[i].name) {
      c.label("name" + n);
      c.text(*calls[i].name);
      c.emit({0});
    }
    if (calls[i].second) {
      c.label("second" + n);
      c.text(*calls[i].second);
      c.emit({0});
    }
  }
  c.label("buffer");
  c.text(std::string(kBuffer, '\0'));
  for (const char* name : {"r_ax", "r_bx", "r_cx", "r_dx", "r_flags"}) {
    c.label(name);
    c.emit({0x00, 0x00});
  }
  return c;
}

class ComServicesTest : public ::testing::Test {
 protected:
  ComServicesTest() {
    folder.make_folder("FDRIVE");
    tm.clock.set_date({1994, 3, 7, 1});
    tm.clock.set_time(13, 45, 30, 25);
    options.environment = std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM"};
  }

  Answer run(const std::vector<Call>& calls) {
    tm.console.clear();
    const dos::DosResult<dos::ExitWord> word =
        run_com_image(tm.machine, program_of(calls).build(), "C:\\TEST.COM", {}, options);
    Answer a{0xDEAD,
             0xDEAD,
             0xDEAD,
             0xDEAD,
             0xDEAD,
             {},
             tm.console.bytes(),
             word.ok() ? *word : std::uint16_t{0xDEAD}};
    const std::string& out = tm.console.bytes();
    if (out.size() < kBuffer + 10) return a;
    const std::string tail = out.substr(out.size() - kBuffer - 10);
    const auto word_at = [&tail](std::size_t i) {
      return static_cast<std::uint16_t>(static_cast<std::uint8_t>(tail[kBuffer + 2 * i]) |
                                        static_cast<std::uint8_t>(tail[kBuffer + 2 * i + 1]) << 8);
    };
    a = {word_at(0),
         word_at(1),
         word_at(2),
         word_at(3),
         word_at(4),
         tail.substr(0, kBuffer),
         out.substr(0, out.size() - kBuffer - 10),
         a.exit_word};
    return a;
  }

  TempFolder folder;
  ScopedCurrentDirectory cwd{folder.path()};
  TestMachine tm{testkit::environment_of(
      {{"DOSDECK_DRIVE_C", folder.path()}, {"DOSDECK_DRIVE_F", folder / "FDRIVE"}})};
  ComOptions options;
};

// The expected registers of a case; a field left out is not looked at.
struct Expect {
  std::optional<std::uint16_t> ax{}, bx{}, cx{}, dx{};
  std::optional<bool> carry{};
};

void check(const Answer& a, const Expect& e) {
  EXPECT_EQ(a.exit_word, 0);
  const auto same = [](const char* name, std::optional<std::uint16_t> expected, std::uint16_t got) {
    if (expected) {
      EXPECT_EQ(got, *expected) << name << std::hex << " " << got;
    }
  };
  same("AX", e.ax, a.ax);
  same("BX", e.bx, a.bx);
  same("CX", e.cx, a.cx);
  same("DX", e.dx, a.dx);
  if (e.carry) {
    EXPECT_EQ((a.flags & kCarry) != 0, *e.carry);
  }
}

// The machine's own answers: version, drives, free space, country, settings, the clock, and
// the installation checks of what is not there.
TEST_F(ComServicesTest, AnswersAboutTheMachine) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    Expect expect;
  };
  const Case cases[] = {
      {"19h: drive C", {{.ax = 0x1900}}, {.ax = 0x1902}},
      {"0Eh: C again; F is the last of 6 letters", {{.ax = 0x0E00, .dx = 2}}, {.ax = 0x0E06}},
      {"0Eh then 19h: F is current", {{.ax = 0x0E00, .dx = 5}, {.ax = 0x1900}}, {.ax = 0x1905}},
      {"0Eh: a drive not mapped stays unselected",
       {{.ax = 0x0E00, .dx = 4}, {.ax = 0x1900}},
       {.ax = 0x1902}},
      {"36h: 32 KB clusters of 512-byte sectors", {{.ax = 0x3600, .dx = 3}}, {.ax = 64, .cx = 512}},
      {"36h: a drive not mapped", {{.ax = 0x3600, .dx = 4}}, {.ax = 0xFFFF}},
      {"37h: the switch character", {{.ax = 0x3700}}, {.ax = 0x3700, .dx = '/'}},
      {"58h: first fit, kept as set",
       {{.ax = 0x5801, .bx = 2}, {.ax = 0x5800}},
       {.ax = 2, .carry = false}},
      {"58h: a strategy DOS has not", {{.ax = 0x5801, .bx = 7}}, {.ax = 1, .carry = true}},
      {"66h: code page 437", {{.ax = 0x6601}}, {.bx = 437, .dx = 437, .carry = false}},
      {"66h: another code page is refused", {{.ax = 0x6602, .bx = 850}}, {.ax = 2, .carry = true}},
      {"38h: the United States", {{.ax = 0x3800, .dx_at_buffer = true}}, {.bx = 1, .carry = false}},
      {"38h: another country", {{.ax = 0x3831, .dx_at_buffer = true}}, {.ax = 2, .carry = true}},
      {"6523h: yes", {{.ax = 0x6523, .dx = 'y'}}, {.ax = 1}},
      {"6520h: upper case of e acute", {{.ax = 0x6520, .dx = 0x82}}, {.dx = 0x90}},
      {"2Bh: 29 February 2000, read back by 2Ah",
       {{.ax = 0x2B00, .cx = 2000, .dx = 0x021D}, {.ax = 0x2A00}},
       {.ax = 0x2A02, .cx = 2000, .dx = 0x021D}},
      {"2Bh: 29 February 1999 is refused",
       {{.ax = 0x2B00, .cx = 1999, .dx = 0x021D}},
       {.ax = 0x2BFF}},
      {"2Bh: 2100 is past DOS's dates", {{.ax = 0x2B00, .cx = 2100, .dx = 0x0101}}, {.ax = 0x2BFF}},
      {"2Dh: a minute to midnight, read back by 2Ch",
       {{.ax = 0x2D00, .cx = 0x173B, .dx = 0x0000}, {.ax = 0x2C00}},
       {.cx = 0x173B, .dx = 0x0000}},
      {"2Dh: 24 o'clock is refused", {{.ax = 0x2D00, .cx = 0x1800}}, {.ax = 0x2DFF}},
      {"1Ah/00h: ticks since midnight",
       {{.ax = 0x0000, .vector = 0x1A}},
       {.ax = 0, .cx = 0x000D, .dx = 0xC28B}},
      {"1Ah/02h: the time in BCD",
       {{.ax = 0x0200, .vector = 0x1A}},
       {.cx = 0x1345, .dx = 0x3000, .carry = false}},
      {"1Ah/04h: the date in BCD",
       {{.ax = 0x0400, .vector = 0x1A}},
       {.cx = 0x1994, .dx = 0x0307, .carry = false}},
      {"1Ah/05h then 2Ah: the BIOS's date is DOS's",
       {{.ax = 0x0500, .cx = 0x2001, .dx = 0x1231, .vector = 0x1A}, {.ax = 0x2A00}},
       {.ax = 0x2A01, .cx = 2001, .dx = 0x0C1F}},
      {"1Ah/03h: no BCD", {{.ax = 0x0300, .cx = 0x1A00, .vector = 0x1A}}, {.carry = true}},
      {"2Fh/1600h: Windows is not there", {{.ax = 0x1600, .vector = 0x2F}}, {.ax = 0x1600}},
      {"2Fh/4300h: no extended memory manager", {{.ax = 0x4300, .vector = 0x2F}}, {.ax = 0x4300}},
      {"15h/88h: no extended memory services",
       {{.ax = 0x8800, .vector = 0x15}},
       {.ax = 0x8600, .carry = true}},
      {"33h/0000h: no mouse", {{.ax = 0x0000, .bx = 0x1234, .vector = 0x33}}, {.ax = 0}},
      {"28h: the idle call returns", {{.ax = 0x1234, .vector = 0x28}}, {.ax = 0x1234}},
      {"10h/1A00h: a colour VGA", {{.ax = 0x1A00, .vector = 0x10}}, {.ax = 0x1A1A, .bx = 0x0008}},
      {"10h/12h: EGA information",
       {{.ax = 0x1200, .bx = 0x0010, .vector = 0x10}},
       {.bx = 0x0003, .cx = 0x0009}},
      {"10h/1130h: 16-line font, 25 rows", {{.ax = 0x1130, .vector = 0x10}}, {.cx = 16, .dx = 24}},
      {"10h/01h then 03h: the cursor's shape kept",
       {{.ax = 0x0100, .cx = 0x2000, .vector = 0x10}, {.ax = 0x0300, .vector = 0x10}},
       {.cx = 0x2000}},
      {"16h/05h then 00h: a stored key is read",
       {{.ax = 0x0500, .cx = 0x2C7A, .vector = 0x16}, {.ax = 0x0000, .vector = 0x16}},
       {.ax = 0x2C7A}},
      {"16h/03h: the typematic rate is taken",
       {{.ax = 0x0305, .bx = 0x0101, .vector = 0x16}},
       {.ax = 0x0305}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    check(run(k.calls), k.expect);
    std::filesystem::current_path(folder.path());
  }
}

bool read_only(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Folders, names and handles on drive C's folder, which holds A.TXT ("abc"), R.TXT (read-only)
// and the folders EMPTY and FULL (with a file) at the start of each case.
TEST_F(ComServicesTest, FoldersNamesAndHandles) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    Expect expect;
    std::function<void(const TempFolder&, const Answer&)> after = nullptr;
  };
  const Call open_a{.ax = 0x3D02, .name = "A.TXT"};
  const std::uint16_t stamp_date = (14 << 9) | (6 << 5) | 15;   // 15 June 1994
  const std::uint16_t stamp_time = (9 << 11) | (30 << 5) | 10;  // 09:30:20
  const Case cases[] = {
      {"39h, 3Bh and 47h: a folder made, entered and named",
       {{.ax = 0x3900, .name = "SUB"},
        {.ax = 0x3B00, .name = "SUB"},
        {.ax = 0x3900, .name = "inner"},
        {.ax = 0x3B00, .name = "INNER"},
        {.ax = 0x4700, .dx = 0}},
       {.ax = 0x0100, .carry = false},
       [](const TempFolder& f, const Answer& a) {
         EXPECT_EQ(a.buffer.substr(0, 10), std::string("SUB\\INNER\0", 10));
         EXPECT_TRUE(f.exists("SUB/inner")) << "created as it was spelled";
       }},
      {"47h: the root is empty",
       {{.ax = 0x4700, .dx = 3}},
       {.ax = 0x0100, .carry = false},
       [](const TempFolder&, const Answer& a) { EXPECT_EQ(a.buffer[0], '\0'); }},
      {"47h: a drive not mapped", {{.ax = 0x4700, .dx = 4}}, {.ax = 0x0F, .carry = true}},
      {"39h: the name is taken", {{.ax = 0x3900, .name = "A.TXT"}}, {.ax = 5, .carry = true}},
      {"39h: a missing folder on the way",
       {{.ax = 0x3900, .name = "NOPE\\X"}},
       {.ax = 3, .carry = true}},
      {"3Ah: an empty folder goes",
       {{.ax = 0x3A00, .name = "EMPTY"}},
       {.carry = false},
       [](const TempFolder& f, const Answer&) { EXPECT_FALSE(f.exists("EMPTY")); }},
      {"3Ah: a folder with a file stays",
       {{.ax = 0x3A00, .name = "FULL"}},
       {.ax = 5, .carry = true}},
      {"3Ah: the current folder",
       {{.ax = 0x3B00, .name = "EMPTY"}, {.ax = 0x3A00, .name = "\\EMPTY"}},
       {.ax = 0x10, .carry = true}},
      {"3Ah: a missing folder", {{.ax = 0x3A00, .name = "NOPE"}}, {.ax = 3, .carry = true}},
      {"3Bh: a missing folder", {{.ax = 0x3B00, .name = "NOPE"}}, {.ax = 3, .carry = true}},
      {"56h: renamed",
       {{.ax = 0x5600, .name = "a.txt", .second = "B.TXT"}},
       {.carry = false},
       [](const TempFolder& f, const Answer&) {
         EXPECT_FALSE(f.exists("A.TXT"));
         EXPECT_EQ(f.read("B.TXT"), "abc");
       }},
      {"56h: onto a name taken",
       {{.ax = 0x5600, .name = "A.TXT", .second = "R.TXT"}},
       {.ax = 5, .carry = true}},
      {"56h: a missing file",
       {{.ax = 0x5600, .name = "NOPE.TXT", .second = "B.TXT"}},
       {.ax = 2, .carry = true}},
      {"56h: into a missing folder",
       {{.ax = 0x5600, .name = "A.TXT", .second = "NOPE\\B.TXT"}},
       {.ax = 3, .carry = true}},
      {"56h: onto another drive",
       {{.ax = 0x5600, .name = "A.TXT", .second = "F:B.TXT"}},
       {.ax = 0x11, .carry = true}},
      {"4300h: read-only", {{.ax = 0x4300, .name = "R.TXT"}}, {.cx = 0x01, .carry = false}},
      {"4300h: a folder", {{.ax = 0x4300, .name = "FULL"}}, {.cx = 0x10, .carry = false}},
      {"4300h: a missing file", {{.ax = 0x4300, .name = "NOPE.TXT"}}, {.ax = 2, .carry = true}},
      {"4301h: made read-only",
       {{.ax = 0x4301, .cx = 0x21, .name = "A.TXT"}},
       {.carry = false},
       [](const TempFolder& f, const Answer&) { EXPECT_TRUE(read_only(f / "A.TXT")); }},
      {"4301h: writable again",
       {{.ax = 0x4301, .cx = 0x00, .name = "R.TXT"}},
       {.carry = false},
       [](const TempFolder& f, const Answer&) { EXPECT_FALSE(read_only(f / "R.TXT")); }},
      {"4301h: hidden cannot be given",
       {{.ax = 0x4301, .cx = 0x02, .name = "A.TXT"}},
       {.ax = 5, .carry = true}},
      {"5Bh: a new file",
       {{.ax = 0x5B00, .name = "NEW.TXT"}},
       {.carry = false},
       [](const TempFolder& f, const Answer&) { EXPECT_TRUE(f.exists("NEW.TXT")); }},
      {"5Bh: the name is taken",
       {{.ax = 0x5B00, .name = "A.TXT"}},
       {.ax = 0x50, .carry = true},
       [](const TempFolder& f, const Answer&) { EXPECT_EQ(f.read("A.TXT"), "abc"); }},
      {"5Ah: a name of its own, written after the folder",
       {{.ax = 0x5A00, .dx_at_buffer = true}},
       {.carry = false},
       [](const TempFolder& f, const Answer& a) {
         const std::string name = a.buffer.substr(0, a.buffer.find('\0'));
         ASSERT_EQ(name.size(), 8u);
         EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos);
         EXPECT_TRUE(f.exists(name));
       }},
      {"5701h then 5700h: a file's date and time",
       {open_a,
        {.ax = 0x5701, .cx = stamp_time, .dx = stamp_date, .handle_from_before = true},
        {.ax = 0x5700, .keep_bx = true}},
       {.cx = stamp_time, .dx = stamp_date, .carry = false},
       [=](const TempFolder& f, const Answer&) {
         const dos::FileStamp host = dos::stamp_from_host(testkit::modified_time(f / "A.TXT"));
         EXPECT_EQ(host.date, stamp_date);
         EXPECT_EQ(host.time, stamp_time);
       }},
      {"5702h: no such subfunction",
       {open_a, {.ax = 0x5702, .handle_from_before = true}},
       {.ax = 1, .carry = true}},
      {"4400h: a file on drive C, not written",
       {open_a, {.ax = 0x4400, .handle_from_before = true}},
       {.dx = 0x0042, .carry = false}},
      {"4400h: a file written",
       {open_a,
        {.ax = 0x4000, .cx = 1, .name = "x", .handle_from_before = true},
        {.ax = 0x4400, .keep_bx = true}},
       {.dx = 0x0002, .carry = false}},
      {"4400h: standard input is the console",
       {{.ax = 0x4400, .bx = 0}},
       {.dx = 0x80D3, .carry = false}},
      {"4400h: standard output is the console",
       {{.ax = 0x4400, .bx = 1}},
       {.dx = 0x80D3, .carry = false}},
      {"4400h: the null device",
       {{.ax = 0x3D02, .name = "NUL"}, {.ax = 0x4400, .handle_from_before = true}},
       {.dx = 0x8084, .carry = false}},
      {"4401h then 4400h: the console in raw mode",
       {{.ax = 0x4401, .bx = 0, .dx = 0x00F3}, {.ax = 0x4400, .bx = 0}},
       {.dx = 0x80F3, .carry = false}},
      {"4401h: a file's information is not set",
       {open_a, {.ax = 0x4401, .dx = 0x0020, .handle_from_before = true}},
       {.ax = 1, .carry = true}},
      {"4400h: a handle not open", {{.ax = 0x4400, .bx = 9}}, {.ax = 6, .carry = true}},
      {"4402h: not offered", {{.ax = 0x4402, .bx = 1}}, {.ax = 1, .carry = true}},
      {"4406h: a file at its start has input",
       {open_a, {.ax = 0x4406, .handle_from_before = true}},
       {.ax = 0x44FF, .carry = false}},
      {"4408h: drive C is fixed", {{.ax = 0x4408, .bx = 3}}, {.ax = 1, .carry = false}},
      {"4408h: a drive not mapped", {{.ax = 0x4408, .bx = 4}}, {.ax = 0x0F, .carry = true}},
      {"45h: a copy of standard output writes there",
       {{.ax = 0x4500, .bx = 1}, {.ax = 0x4000, .cx = 2, .name = "hi", .handle_from_before = true}},
       {.ax = 2, .carry = false},
       [](const TempFolder&, const Answer& a) { EXPECT_EQ(a.output, "hi"); }},
      {"45h: a handle not open", {{.ax = 0x4500, .bx = 9}}, {.ax = 6, .carry = true}},
      {"46h: standard output onto a free number writes there",
       {{.ax = 0x4600, .bx = 1, .cx = 19}, {.ax = 0x4000, .bx = 19, .cx = 2, .name = "hi"}},
       {.ax = 2, .carry = false},
       [](const TempFolder&, const Answer& a) { EXPECT_EQ(a.output, "hi"); }},
      {"46h: from a handle not open", {{.ax = 0x4600, .bx = 9, .cx = 1}}, {.ax = 6, .carry = true}},
      {"59h: after a missing file",
       {{.ax = 0x3D00, .name = "NOPE.TXT"}, {.ax = 0x5900, .bx = 0}},
       {.ax = 2, .bx = 0x0803, .carry = std::nullopt},
       [](const TempFolder&, const Answer& a) { EXPECT_EQ(a.cx >> 8, 2); }},
      {"59h: after a name taken",
       {{.ax = 0x3900, .name = "FULL"}, {.ax = 0x5900, .bx = 0}},
       {.ax = 5, .bx = 0x0303}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::current_path(folder.path());
    for (const char* stale : {"A.TXT", "R.TXT", "B.TXT", "NEW.TXT", "SUB"}) {
      std::filesystem::remove_all(folder / stale);
    }
    folder.write("A.TXT", "abc");
    folder.write("R.TXT", "kept");
    std::filesystem::permissions(
        folder / "R.TXT", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    for (const char* kept : {"EMPTY", "FULL"}) {
      if (!folder.exists(kept)) folder.make_folder(kept);
    }
    folder.write("FULL/F.TXT", "f");
    const Answer a = run(k.calls);
    check(a, k.expect);
    if (k.after) k.after(folder, a);
  }
}

// A file forced onto standard output (46h) takes what the program writes there; when the
// program ends the console has standard output again.
TEST_F(ComServicesTest, AFileForcedOntoStandardOutputTakesItsWrites) {
  const std::vector<Call> calls{{.ax = 0x3C00, .name = "OUT.TXT"},
                                {.ax = 0x4600, .cx = 1, .handle_from_before = true},
                                {.ax = 0x4000, .bx = 1, .cx = 5, .name = "hello"}};
  const Answer forced = run(calls);
  EXPECT_EQ(forced.exit_word, 0);
  EXPECT_EQ(forced.output, "");
  EXPECT_EQ(folder.read("OUT.TXT").substr(0, 5), "hello");
  check(run({{.ax = 0x1900}}), {.ax = 0x1902});
}

// A program that hooks INT 21h gets its own calls; chaining on to the vector it found reaches
// DOS, and the carry flag DOS answered with comes back through the chain.
TEST_F(ComServicesTest, AHookedVectorGetsTheCallsAndChainsToTheService) {
  Code c;
  c.emit({0xB8, 0x21, 0x35, 0xCD, 0x21});        // MOV AX,3521h ; INT 21h
  c.emit_with_address({0x89, 0x1E}, "old");      // MOV [old],BX
  c.emit_with_address({0x8C, 0x06}, "old_seg");  // MOV [old_seg],ES
  c.emit({0xB8, 0x21, 0x25});                    // MOV AX,2521h
  c.emit_with_address({0xBA}, "hook");           // MOV DX,hook
  c.emit({0xCD, 0x21});                          // INT 21h: the hook is put in
  c.emit({0xB8, 0x00, 0x3D});                    // MOV AX,3D00h
  c.emit_with_address({0xBA}, "missing");        // MOV DX,missing
  c.emit({0xCD, 0x21});                          // INT 21h: counted
  c.short_to(0x72, "failed");                    // JC failed
  c.emit({0xB8, 0xEE, 0x4C, 0xCD, 0x21});        // exit EEh: the carry was lost
  c.label("failed");
  c.emit_with_address({0x8A, 0x1E}, "count");    // MOV BL,[count]
  c.emit({0xB1, 0x04, 0xD2, 0xE3, 0x08, 0xD8});  // MOV CL,4 ; SHL BL,CL ; OR AL,BL
  c.emit({0xB4, 0x4C, 0xCD, 0x21});              // exit with count*16 + the error
  c.label("hook");
  c.emit({0x2E});
  c.emit_with_address({0xFE, 0x06}, "count");  // INC BYTE CS:[count]
  c.emit({0x9C, 0x2E});                        // PUSHF ; CS:
  c.emit_with_address({0xFF, 0x1E}, "old");    // CALL FAR [old]
  c.emit({0xCA, 0x02, 0x00});                  // RETF 2
  c.label("old");
  c.emit({0x00, 0x00});
  c.label("old_seg");
  c.emit({0x00, 0x00});
  c.label("count");
  c.emit({0x00});
  c.label("missing");
  c.text(std::string("NOPE.TXT", 9));
  const dos::DosResult<dos::ExitWord> word =
      run_com_image(tm.machine, c.build(), "C:\\TEST.COM", {}, options);
  ASSERT_TRUE(word.ok());
  // One call counted, file not found (2); the exit went through the hook after the count was read.
  EXPECT_EQ(*word, 0x12);
}

// The program's clock: the BIOS's tick count, its midnight flag, and what a program set.
TEST(ProgramClock, TicksMidnightAndSettings) {
  testkit::FakeClock host;
  host.set_date({1994, 3, 7, 1});
  ProgramClock clock(host);
  struct Tick {
    int hour, minute, second, hundredths;
    std::uint32_t count;
  };
  for (const Tick& t :
       {Tick{0, 0, 0, 0, 0}, Tick{12, 0, 0, 0, 786520}, Tick{23, 59, 59, 99, 1573039}}) {
    host.set_time(t.hour, t.minute, t.second, t.hundredths);
    EXPECT_EQ(clock.ticks().count, t.count) << t.hour << ":" << t.minute;
  }
  // A midnight passed since the last read is told once.
  host.set_date({1994, 3, 8, 2});
  host.set_time(0, 0, 5);
  EXPECT_TRUE(clock.ticks().midnight);
  EXPECT_FALSE(clock.ticks().midnight);

  // The date set keeps the time of day running; the time set keeps the date.
  ASSERT_TRUE(clock.set_date(1999, 12, 31));
  ASSERT_TRUE(clock.set_time(23, 59, 59, 0));
  host.set_time(0, 0, 6);  // a second later on the host
  const DateAndTime later = clock.now();
  EXPECT_EQ(later.date.year, 2000);
  EXPECT_EQ(later.date.month, 1);
  EXPECT_EQ(later.date.day, 1);
  EXPECT_EQ(later.date.weekday, 6);  // a Saturday
  EXPECT_EQ(later.time.hour, 0);
  EXPECT_EQ(later.time.second, 0);
  clock.set_ticks(786520);
  EXPECT_EQ(clock.now().time.hour, 12);
  EXPECT_EQ(clock.now().date.day, 1);
  EXPECT_FALSE(clock.set_date(2000, 2, 30));
  EXPECT_FALSE(clock.set_time(12, 60, 0, 0));
}

// The country block (38h, and 6501h after its header), the upper-case table 6502h points at
// and the case map routine the block names, called as a program calls it.
TEST_F(ComServicesTest, TheUnitedStatesCountryInformation) {
  const std::string block_start("\0\0$\0\0\0\0,\0.\0-\0:\0\0\x02\0", 18);
  const Answer country = run({{.ax = 0x3800, .dx_at_buffer = true}});
  EXPECT_EQ(country.buffer.substr(0, 18), block_start);
  EXPECT_EQ(country.buffer.substr(0x16, 2), std::string(";\0", 2));

  const Answer extended = run({{.ax = 0x6501, .bx = 0xFFFF, .cx = 64, .dx = 0xFFFF}});
  check(extended, {.cx = 41, .carry = false});
  EXPECT_EQ(extended.buffer.substr(0, 7), std::string("\x01\x26\0\x01\0\xB5\x01", 7));
  EXPECT_EQ(extended.buffer.substr(7, 18), block_start);

  // The routine at the block's far pointer: AL 81h (u umlaut) becomes 9Ah, 'a' stays.
  Code c;
  c.emit({0xB8, 0x00, 0x38});
  c.emit_with_address({0xBA}, "block");
  c.emit({0xCD, 0x21});                          // 38h into block
  c.emit({0xB0, 0x81});                          // MOV AL,81h
  c.emit_with_address({0xFF, 0x1E}, "routine");  // CALL FAR [routine]
  c.emit({0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21});  // MOV DL,AL ; MOV AH,2 ; INT 21h
  c.emit({0xB0, 'a'});
  c.emit_with_address({0xFF, 0x1E}, "routine");
  c.emit({0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21, 0xCD, 0x20});
  c.label("block");
  c.text(std::string(0x12, '\0'));
  c.label("routine");
  c.text(std::string(34 - 0x12, '\0'));
  tm.console.clear();
  ASSERT_TRUE(run_com_image(tm.machine, c.build(), "C:\\TEST.COM", {}, options).ok());
  EXPECT_EQ(tm.console.bytes(),
            "\x9A"
            "a");

  const Answer table = run({{.ax = 0x6502, .bx = 437, .cx = 5, .dx = 1}});
  check(table, {.cx = 5, .carry = false});
  EXPECT_EQ(table.buffer[0], 0x02);
}

// 16h/05h stores behind the keys typed already; 0Ch drops what was typed before the read.
TEST_F(ComServicesTest, KeysStoredAndFlushed) {
  tm.keyboard.type("ab");
  tm.keyboard.press('c', 100);
  check(run({{.ax = 0x0C08}}), {.ax = 0x0C63});

  tm.keyboard.type("q");
  check(run({{.ax = 0x0500, .cx = 0x2C7A, .vector = 0x16}, {.ax = 0x0000, .vector = 0x16}}),
        {.ax = 0x1071});
}

}  // namespace
}  // namespace com
