// The copy engine on a temporary folder: which existing targets a copy may replace (the cases
// where the two copies of the suite used to differ, and the special files neither handled),
// and pouring one file into another inside the kernel, through the buffer, through a filter.
#include "dos/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dos/file_handle.h"
#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::TempFolder;

// Builds one entry of each kind check_target must tell apart: a plain file, a read-only one, a
// folder, a FIFO, links to a file, to a device and to nothing, and a bound Unix socket.
class FileCopyTest : public ::testing::Test {
 protected:
  FileCopyTest() {
    tmp.write("plain.txt", "plain");
    tmp.write("locked.txt", "locked");
    chmod((tmp / "locked.txt").c_str(), 0444);
    tmp.make_folder("folder");
    mkfifo((tmp / "fifo").c_str(), 0666);
    symlink("plain.txt", (tmp / "link.txt").c_str());
    symlink("/dev/null", (tmp / "device").c_str());
    symlink("nowhere.txt", (tmp / "dangling").c_str());
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Binding creates the socket's file at this path. The value-initialised address keeps its last
    // byte zero after strncpy, so a path that is too long is cut short but stays terminated.
    const std::string path = tmp / "socket";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  // Only the descriptor is closed here; tmp, a member, is destroyed after this body has run.
  ~FileCopyTest() override { close(socket_); }

  TempFolder tmp;
  int socket_ = -1;
};

TEST_F(FileCopyTest, OnlyAWritablePlainFileMayBeReplaced) {
  struct stat plain {};
  ASSERT_EQ(stat((tmp / "plain.txt").c_str(), &plain), 0);
  struct Case {
    const char* leaf;
    DosError error;  // kNone: may be replaced
  };
  const Case cases[] = {
      {"plain.txt", DosError::kNone},
      {"link.txt", DosError::kNone},  // the file linked to is the one replaced
      {"locked.txt", DosError::kAccessDenied},
      {"folder", DosError::kAccessDenied},
      {"", DosError::kAccessDenied},  // the folder itself ("C:\")
      // Opening a FIFO for writing waits for a reader: it must be refused unopened.
      {"fifo", DosError::kAccessDenied},
      {"socket", DosError::kAccessDenied},
      {"device", DosError::kAccessDenied},
      {"dangling", DosError::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    const DosResult<HostFileInfo> checked = check_target(HostName{tmp.path(), c.leaf, true});
    EXPECT_EQ(checked.error(), c.error);
    // A result comes back only for a replaceable file. For link.txt it must describe plain.txt
    // itself, with the same inode and modification second, which shows the link is followed.
    if (checked) {
      EXPECT_EQ(checked->inode, plain.st_ino);
      EXPECT_EQ(checked->modified.tv_sec, plain.st_mtim.tv_sec);
    }
  }
}

// Keeps the bytes before the first 0x1A and reports whether one was found. "text\x1Aafter the
// mark" gives {4, true}; a piece without the byte gives {its size, false}.
FilteredPiece up_to_end_mark(std::span<const std::uint8_t> piece) {
  const auto end = std::find(piece.begin(), piece.end(), 0x1A);
  return {static_cast<std::size_t>(end - piece.begin()), end != piece.end()};
}

TEST_F(FileCopyTest, PouringMovesEveryByteOrWhatTheFilterKeeps) {
  std::string large(300'000, '\0');
  // The repeating a-to-z pattern makes a lost, doubled or shifted piece change the target's bytes.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
  const std::string marked = "text\x1A" "after the mark";
  const CopyFilter filter = up_to_end_mark;
  struct Case {
    const char* name;
    std::string bytes;
    const CopyFilter* filter;
    bool from_pipe;
    std::string expected;
  };
  const Case cases[] = {
      {"large, in the kernel", large, nullptr, false, large},
      {"large, through the filter", large, &filter, false, large},
      {"empty", "", nullptr, false, ""},
      {"the filter stops at the mark", marked, &filter, false, "text"},
      {"without a filter the mark is a byte", marked, nullptr, false, marked},
      {"from a pipe, through the buffer", large.substr(0, 60'000), nullptr, true,
       large.substr(0, 60'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.write("source", c.bytes);
    FileHandle from(open((tmp / "source").c_str(), O_RDONLY));
    // The source becomes a pipe's read end, so the bytes go through the buffer. 60,000 bytes fit
    // in a Linux pipe's default 65,536-byte capacity, so the write returns with no reader yet, and
    // closing the write end gives the reader its end of file.
    if (c.from_pipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_EQ(write(ends[1], c.bytes.data(), c.bytes.size()),
                static_cast<ssize_t>(c.bytes.size()));
      close(ends[1]);
      from = FileHandle(ends[0]);
    }
    // O_TRUNC empties the target left by the case before.
    const FileHandle to(open((tmp / "target").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    EXPECT_TRUE(pour(from.get(), to.get(), {c.filter, nullptr}));
    EXPECT_EQ(tmp.read("target"), c.expected);
  }
}

TEST_F(FileCopyTest, ASinkThatStoresLessIsADiskFull) {
  tmp.write("source", "twelve bytes");
  const FileHandle from(open((tmp / "source").c_str(), O_RDONLY));
  std::string stored;
  // This sink stores and reports half of each piece. From 12 bytes it keeps 6, "twelve", and pour
  // ends with kDiskFull rather than offering the other 6 again.
  const ByteSink half = [&stored](std::span<const std::uint8_t> bytes) {
    stored.append(reinterpret_cast<const char*>(bytes.data()), bytes.size() / 2);
    return DosResult<std::size_t>(bytes.size() / 2);
  };
  EXPECT_EQ(pour(from.get(), half).error(), DosError::kDiskFull);
  EXPECT_EQ(stored, "twelve");
}

}  // namespace
}  // namespace dos
