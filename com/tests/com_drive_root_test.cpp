// A .COM program's file calls hold to its drive's folder: from a folder inside drive C, a name
// that climbs with ".." past C's root is created (3Ch) and opened (3Dh) at that root, never in
// the folder above it, which holds a file of the same name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "com/com_program.h"
#include "cpu/tests/machine.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace com {
namespace {

using cpu::testing::Code;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// Creates ..\..\MADE.TXT and closes it, then opens ..\..\SECRET.TXT and writes its first six
// bytes to standard output; exit code 0, or EEh at the first call that fails.
Code create_and_read_past_the_root() {
  Code c;
  c.emit({0xB4, 0x3C, 0x31, 0xC9});  // MOV AH,3Ch ; XOR CX,CX
  c.emit_with_address({0xBA}, "made");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");                       // JC bad
  c.emit({0x89, 0xC3, 0xB4, 0x3E, 0xCD, 0x21});  // MOV BX,AX ; MOV AH,3Eh ; INT 21h
  c.emit({0xB8, 0x00, 0x3D});                    // MOV AX,3D00h
  c.emit_with_address({0xBA}, "secret");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0x89, 0xC3, 0xB4, 0x3F, 0xB9, 0x06, 0x00});  // MOV BX,AX ; MOV AH,3Fh ; MOV CX,6
  c.emit_with_address({0xBA}, "buffer");
  c.emit({0xCD, 0x21});
  c.short_to(0x72, "bad");
  c.emit({0x89, 0xC1, 0xBB, 0x01, 0x00, 0xB4, 0x40});  // MOV CX,AX ; MOV BX,1 ; MOV AH,40h
  c.emit_with_address({0xBA}, "buffer");
  c.emit({0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21});  // INT 21h ; MOV AX,4C00h ; INT 21h
  c.label("bad");
  c.emit({0xB8, 0xEE, 0x4C, 0xCD, 0x21});
  c.label("made");
  c.text(std::string("..\\..\\MADE.TXT", 15));
  c.label("secret");
  c.text(std::string("..\\..\\SECRET.TXT", 17));
  c.label("buffer");
  c.text("......");
  return c;
}

TEST(ComDriveRoot, FileCallsPastTheRootStayAtTheRoot) {
  TempFolder tmp;
  for (const char* folder : {"top", "top/c", "top/c/sub"}) tmp.make_folder(folder);
  tmp.write("top/secret.txt", "host\r\n");
  tmp.write("top/c/secret.txt", "drive\r\n");
  const ScopedCurrentDirectory cwd(tmp / "top/c/sub");
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp / "top/c"}})};

  const dos::DosResult<dos::ExitWord> word =
      run_com_image(tm.machine, create_and_read_past_the_root().build(), "C:\\TEST.COM", {});
  ASSERT_TRUE(word.ok());
  EXPECT_EQ(*word, 0);
  EXPECT_EQ(tm.console.bytes(), "drive\r");
  EXPECT_TRUE(tmp.exists("top/c/MADE.TXT"));
  EXPECT_FALSE(tmp.exists("top/MADE.TXT"));
}

}  // namespace
}  // namespace com
