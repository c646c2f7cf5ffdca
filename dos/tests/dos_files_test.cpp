// The DOS file services on a temporary folder: what DOS refuses (read-only files, folders),
// creating over a name in another letter case, stamps, handle duplication, a write the host
// stops part-way.
#include "dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::TempFolder;

// Views a string's characters as the byte span write_handle takes; the span borrows the text, so
// the text must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each test gets a fresh temporary folder as drive C, holding a writable report.txt of 12 bytes, a
// read-only locked.txt and a folder.
class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() {
    tmp.write("report.txt", "old contents");
    tmp.write("locked.txt", "keep me");
    // Mode 0444 makes locked.txt read-only, which every write, create or delete through DOS must
    // answer with kAccessDenied.
    chmod((tmp / "locked.txt").c_str(), 0444);
    tmp.make_folder("folder");
  }

  // Reads in 7-byte pieces, so most files take several reads; the first error or zero-byte read
  // ends it with the text so far.
  std::string read_all(Handle handle) {
    std::string text;
    std::uint8_t buffer[7];
    for (;;) {
      DosResult<std::size_t> got = read_handle(handle, buffer);
      if (!got || *got == 0) return text;
      text.append(reinterpret_cast<const char*>(buffer), *got);
    }
  }

  // Order matters: tmp is built before environment, which uses its path, and environment before
  // names, which is built from it.
  TempFolder tmp;
  Environment environment{{"DOSDECK_DRIVE_C=" + tmp.path()}};
  DosNames names{environment};
};

TEST_F(DosFilesTest, WhatDosRefuses) {
  struct Case {
    const char* what;
    DosError error;
  };
  // Every call runs as the array is built; only their errors are checked after.
  const Case cases[] = {
      {"open a read-only file for writing",
       open_file(names, "C:\\LOCKED.TXT", Access::kWrite).error()},
      {"open a read-only file both ways",
       open_file(names, "C:\\LOCKED.TXT", Access::kReadWrite).error()},
      {"create over a read-only file", create_file(names, "C:\\LOCKED.TXT").error()},
      {"delete a read-only file", delete_file(names, "C:\\LOCKED.TXT").error()},
      {"open a folder", open_file(names, "C:\\FOLDER", Access::kRead).error()},
      {"create over a folder", create_file(names, "C:\\FOLDER").error()},
      {"delete a folder", delete_file(names, "C:\\FOLDER").error()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error, DosError::kAccessDenied);
  }
  EXPECT_EQ(open_file(names, "C:\\MISSING.TXT", Access::kRead).error(), DosError::kFileNotFound);
  EXPECT_EQ(delete_file(names, "C:\\MISSING.TXT").error(), DosError::kFileNotFound);
  EXPECT_EQ(create_file(names, "C:\\NOWHERE\\NEW.TXT").error(), DosError::kPathNotFound);
  // The refused create and delete left the file as it was.
  EXPECT_EQ(tmp.read("locked.txt"), "keep me");

  // A name in another letter case still finds locked.txt, and reading it is allowed.
  DosResult<Handle> reading = open_file(names, "c:\\locked.TXT", Access::kRead);
  ASSERT_TRUE(reading);
  EXPECT_EQ(read_all(*reading), "keep me");
  EXPECT_TRUE(close_handle(*reading));
  // A second close of a closed handle is refused as invalid.
  EXPECT_EQ(close_handle(*reading).error(), DosError::kInvalidHandle);
}

// A FIFO nobody has open at the other end: an open never waits for one, where no break could
// reach the program. Read, it is empty; written, there is no one to take the bytes.
TEST_F(DosFilesTest, AFifoWithNoOneAtTheOtherEndOpensWithoutWaiting) {
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0666), 0);
  DosResult<Handle> reading = open_file(names, "C:\\FIFO", Access::kRead);
  ASSERT_TRUE(reading);
  EXPECT_EQ(read_all(*reading), "");
  EXPECT_TRUE(close_handle(*reading));
  // With no reader, opening for writing fails rather than waiting.
  EXPECT_FALSE(open_file(names, "C:\\FIFO", Access::kWrite));

  // A writer that comes later is read to its end as before.
  DosResult<Handle> piped = open_file(names, "C:\\FIFO", Access::kRead);
  ASSERT_TRUE(piped);
  // A non-blocking open for writing succeeds here only because piped holds the read end open.
  const int writer = open((tmp / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "hi", 2), 2);
  close(writer);
  EXPECT_EQ(read_all(*piped), "hi");
  EXPECT_TRUE(close_handle(*piped));
}

TEST_F(DosFilesTest, CreateEmptiesTheFileOfThatNameWhateverItsCase) {
  DosResult<Handle> file = create_file(names, "C:\\REPORT.TXT");
  ASSERT_TRUE(file);
  EXPECT_EQ(*write_handle(*file, bytes_of("new")), 3u);
  EXPECT_TRUE(close_handle(*file));
  // No second file appears beside report.txt: the create emptied the existing one.
  EXPECT_EQ(tmp.listing(), "folder locked.txt report.txt");
  EXPECT_EQ(tmp.read("report.txt"), "new");

  ASSERT_TRUE(delete_file(names, "C:\\Report.Txt"));
  EXPECT_EQ(tmp.listing(), "folder locked.txt");
}

TEST_F(DosFilesTest, StampsAndTheEndOfAFile) {
  DosResult<Handle> file = open_file(names, "C:\\REPORT.TXT", Access::kReadWrite);
  ASSERT_TRUE(file);
  const FileStamp stamp = make_stamp(1999, 12, 31, 23, 59, 58);
  ASSERT_TRUE(set_stamp(*file, stamp));
  EXPECT_EQ(*get_stamp(*file), stamp);
  // 12 is the length of "old contents", so the "!" written next is appended there.
  EXPECT_EQ(*seek_to_end(*file), 12u);
  EXPECT_TRUE(write_handle(*file, bytes_of("!")));
  EXPECT_TRUE(close_handle(*file));
  EXPECT_EQ(tmp.read("report.txt"), "old contents!");
}

TEST_F(DosFilesTest, DuplicatedHandlesPointStandardOutputAndBack) {
  DosResult<Handle> file = create_file(names, "C:\\OUT.TXT");
  ASSERT_TRUE(file);
  // A copy of standard output, so handle 1 can be pointed back after the test.
  DosResult<Handle> kept = duplicate_handle(kStandardOutput);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(force_duplicate(*file, kStandardOutput));
  const DosResult<std::size_t> put = write_handle(kStandardOutput, bytes_of("via handle 1"));
  // Standard output is restored before any check, so the test runner's own output reaches the real
  // standard output.
  ASSERT_TRUE(force_duplicate(*kept, kStandardOutput));
  EXPECT_TRUE(close_handle(*kept));
  EXPECT_TRUE(close_handle(*file));
  EXPECT_EQ(*put, 12u);
  EXPECT_EQ(tmp.read("OUT.TXT"), "via handle 1");
  EXPECT_EQ(duplicate_handle(-1).error(), DosError::kInvalidHandle);
}

// Runs `body` in a child process with a file size limit; its exit status is the answer.
int with_size_limit(const Environment& environment, rlim_t limit, int (*body)(DosNames&)) {
  // Forked so the size limit binds only the child, never the test runner.
  const pid_t pid = fork();
  if (pid == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail or stop short instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    DosNames names{environment};
    // _exit skips the exit handlers and stdio buffers the child inherited from the test runner.
    _exit(body(names));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 when the child did not exit normally, as when a signal ended it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DosFilesTest, AWriteStoppedPartWayAnswersWithWhatWasWritten) {
  // A lambda with no captures converts to the function pointer with_size_limit takes; codes 10 to
  // 12 tell which step failed.
  const int answer = with_size_limit(environment, 1000, [](DosNames& child_names) {
    DosResult<Handle> file = create_file(child_names, "C:\\BIG.BIN");
    if (!file) return 10;
    const std::vector<std::uint8_t> bytes(4096, 'x');
    DosResult<std::size_t> first = write_handle(*file, bytes);
    // At a 1000-byte limit, a 4096-byte write stops part-way and answers with the 1000 it wrote.
    if (!first || *first != 1000) return 11;
    // At the limit a further write writes nothing and answers kDiskFull.
    if (write_handle(*file, bytes).error() != DosError::kDiskFull) return 12;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace dos
