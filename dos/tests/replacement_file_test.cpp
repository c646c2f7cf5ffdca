// The replacement file a copy writes beside its target: put in place whole or not at all,
// through a link onto the file linked to, and, where it waits under a hidden name, removed by a
// later run once the process that left it no longer runs.
#include "dos/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>

#include "dos/file_handle.h"
#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::TempFolder;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class ReplacementFileTest : public ::testing::Test {
 protected:
  ReplacementFileTest() {
    tmp.write("report.txt", "old contents");
    tmp.write("locked.txt", "keep me");
    chmod((tmp / "locked.txt").c_str(), 0444);
    tmp.make_folder("folder");
  }

  TempFolder tmp;
  Environment environment{{"DOSDECK_DRIVE_C=" + tmp.path()}};
  DosNames names{environment};
};

TEST_F(ReplacementFileTest, AReplacementTakesTheTargetsPlaceOnlyWhenPutThere) {
  chmod((tmp / "report.txt").c_str(), 0640);
  DosResult<HostName> target = names.resolve("C:\\REPORT.TXT");
  ASSERT_TRUE(target);
  DosResult<OpenFile> old = open_file(*target, Access::kRead);
  ASSERT_TRUE(old);
  const HostFileInfo old_info = old->info;
  EXPECT_TRUE(close_handle(old->handle));
  {
    DosResult<ReplacementFile> dropped = ReplacementFile::open_beside(names, *target, old_info);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(write_handle(dropped->handle(), bytes_of("never seen")));
  }
  EXPECT_EQ(tmp.listing(), "folder locked.txt report.txt") << "nothing left behind";
  EXPECT_EQ(tmp.read("report.txt"), "old contents");

  DosResult<ReplacementFile> kept = ReplacementFile::open_beside(names, *target, old_info);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(write_handle(kept->handle(), bytes_of("replaced")));
  ASSERT_TRUE(kept->put_in_place(names, {1'000'000'000, 0}));
  EXPECT_EQ(tmp.listing(), "folder locked.txt report.txt");
  EXPECT_EQ(tmp.read("report.txt"), "replaced");
  EXPECT_EQ(testkit::modified_time(tmp / "report.txt"), 1'000'000'000);
  struct stat st {};
  ASSERT_EQ(stat((tmp / "report.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permissions stay";
}

// A break typed during a copy ends it by an exception from the check between its pieces, in the
// kernel's copy and in the buffer's, after part of the bytes went into the waiting file.
TEST_F(ReplacementFileTest, ABreakBetweenPiecesLeavesTheTargetAsItWas) {
  tmp.write("big.dat", std::string(300'000, 'b'));
  const DosResult<HostName> target = names.resolve("C:\\REPORT.TXT");
  ASSERT_TRUE(target);
  struct BreakTyped {};
  const CopyFilter keep_all = [](std::span<const std::uint8_t> piece) {
    return FilteredPiece{piece.size(), false};
  };
  for (const WaitingName waiting : {WaitingName::kUnnamedWherePossible, WaitingName::kHidden}) {
    for (const CopyFilter* filter : {static_cast<const CopyFilter*>(nullptr), &keep_all}) {
      SCOPED_TRACE(std::string(waiting == WaitingName::kHidden ? "hidden" : "unnamed") +
                   (filter != nullptr ? ", through the buffer" : ", in the kernel"));
      int pieces = 0;
      const BetweenPieces check = [&pieces] {
        if (++pieces == 2) throw BreakTyped{};
      };
      {
        const FileHandle source(open((tmp / "big.dat").c_str(), O_RDONLY));
        DosResult<ReplacementFile> copy = ReplacementFile::open_beside(names, *target, {}, waiting);
        ASSERT_TRUE(copy);
        EXPECT_THROW((void)copy->fill_from(source.get(), {filter, nullptr, 0, &check}), BreakTyped);
      }
      EXPECT_EQ(pieces, 2);
      EXPECT_EQ(tmp.listing(), "big.dat folder locked.txt report.txt");
      EXPECT_EQ(tmp.read("report.txt"), "old contents");
    }
  }
}

TEST_F(ReplacementFileTest, AReplacementThroughALinkReplacesTheFileLinkedTo) {
  ASSERT_EQ(symlink("report.txt", (tmp / "link.txt").c_str()), 0);
  DosResult<HostName> target = names.resolve("C:\\LINK.TXT");
  ASSERT_TRUE(target);
  DosResult<ReplacementFile> file = ReplacementFile::open_beside(names, *target, std::nullopt);
  ASSERT_TRUE(file);
  EXPECT_TRUE(write_handle(file->handle(), bytes_of("through the link")));
  ASSERT_TRUE(file->put_in_place(names, {1'000'000'000, 0}));
  struct stat st {};
  ASSERT_EQ(lstat((tmp / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tmp.read("report.txt"), "through the link");
}

// The waiting files in the folder, by name.
std::vector<std::string> waiting_files(const TempFolder& folder) {
  std::vector<std::string> found;
  std::istringstream names(folder.listing());
  for (std::string name; names >> name;) {
    if (name.starts_with(".dosdeck")) found.push_back(name);
  }
  return found;
}

TEST_F(ReplacementFileTest, ALaterRunRemovesWhatADeadProcessLeftWaiting) {
  // A copy killed while its file waited under a hidden name, as where the host has no unnamed
  // files.
  const pid_t pid = fork();
  if (pid == 0) {
    DosNames child_names{environment};
    DosResult<HostName> target = child_names.resolve("C:\\NEW.TXT");
    if (!target) _exit(1);
    DosResult<ReplacementFile> file =
        ReplacementFile::open_beside(child_names, *target, std::nullopt, WaitingName::kHidden);
    if (!file || !file->write(bytes_of("half a copy"))) _exit(1);
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = waiting_files(tmp);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left_by_dead_process(left[0]));

  // What a running process (the one that started these tests) has waiting is its own business,
  // and so is a name of another form.
  std::string running = waiting_name(1);
  const std::string ours = std::string("~").append(std::to_string(getpid())).append("~");
  running.replace(running.find(ours), ours.size(), std::string("~").append(std::to_string(getppid())).append("~0~"));
  running.erase(running.rfind("~1.tmp"));
  running += ".tmp";
  tmp.write(running, "the parent's");
  tmp.write(".dosdeck~another~1~1~1.tmp", "not this host's");
  EXPECT_FALSE(left_by_dead_process(running));

  DosResult<HostName> target = names.resolve("C:\\REPORT.TXT");
  ASSERT_TRUE(target);
  DosResult<ReplacementFile> file =
      ReplacementFile::open_beside(names, *target, std::nullopt, WaitingName::kHidden);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write(bytes_of("replaced")));
  ASSERT_TRUE(file->put_in_place(names, {1'000'000'000, 0}));
  EXPECT_EQ(tmp.read("report.txt"), "replaced");
  std::vector<std::string> kept = {".dosdeck~another~1~1~1.tmp", running};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(waiting_files(tmp), kept);
}

}  // namespace
}  // namespace dos
