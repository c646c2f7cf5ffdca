// The file services against the in-process machine and a temporary drive C: searches with the
// filespec rules programs rely on, the copy with its newer-only rule and its safeguards, the
// error texts, and the delete and write-into-file patterns.
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/screen.h"
#include "dos/dos_time.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using dos::DosError;
using testkit::modified_time;
using testkit::ScopedCurrentDirectory;
using testkit::set_modified_time;
using testkit::TempFolder;

// kDay is one day in seconds. kOld is an even host time used as the base stamp, so kOld and kOld +
// 1 fall in one two-second unit.
constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kOld = 1'500'000'000;
// Larger than the 100,000-byte file size limit the children below run under.
constexpr std::size_t kTwoPieces = 131'040;

// Device and inode identify the open file behind a descriptor whatever its path, so the tests can
// tell whether descriptor 1 was given back.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// Reads the identity of whatever descriptor 1 refers to at the moment of the call.
FileIdentity standard_output_identity() {
  struct stat st {};
  fstat(1, &st);
  return {st.st_dev, st.st_ino};
}

// Points file descriptor 1 at a file for the length of a scope, as a shell would.
class StandardOutputTo {
 public:
  // stdout is flushed first, so bytes buffered earlier still reach the old target. A duplicate of
  // descriptor 1 is kept so the destructor can put it back.
  explicit StandardOutputTo(const std::string& path) {
    std::fflush(stdout);
    kept_ = dup(1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 1);
    close(fd);
  }
  // Restores the saved descriptor and closes the duplicate, leaving descriptor 1 as it was before
  // the scope.
  ~StandardOutputTo() {
    dup2(kept_, 1);
    close(kept_);
  }
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  int kept_ = -1;
};

// Keeps the sizes of a copy's reads and writes.
class TransferLog final : public CopyObserver {
 public:
  // Sorts each reported transfer into the read or the write list, keeping the order in which the
  // copy made them.
  void transferred(Transfer transfer, std::size_t bytes) override {
    (transfer == Transfer::kRead ? reads : writes).push_back(bytes);
  }
  std::vector<std::size_t> reads;
  std::vector<std::size_t> writes;
};

class FilesTest : public ::testing::Test {
 protected:
  // Dot-named entries are expected never to match. Sub.doc is a folder shaped like a *.DOC name,
  // so it checks that searches skip folders.
  FilesTest() {
    tmp.make_folder("Docs");
    tmp.write("Docs/a.txt", "a");
    tmp.write("Docs/b.doc", "bb");
    tmp.write("Docs/.secret.doc", "hidden");
    tmp.write("readme", "r");
    tmp.write("notes.txt", "n");
    tmp.write(".only.doc", "hidden");
    tmp.make_folder("Sub.doc");
  }

  // Walks find_first and then find_next until an empty optional comes back. A set makes the result
  // independent of listing order.
  std::set<std::string> all_matches(std::string_view filespec) {
    std::set<std::string> found;
    for (auto match = find_first(run, filespec); match; match = find_next(run)) {
      found.insert(std::string(*match));
    }
    return found;
  }

  CopyResult copy(std::string_view source, std::string_view target,
                  CopyRule rule = CopyRule::kNewerOnly) {
    return copy_file(run, source, target, rule);
  }

  TempFolder tmp;
  // Members are built in this order: the folder, the change into it, then a machine mapping drive
  // C to that same folder. Relative names and C: names therefore reach the same files.
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  common::Run run{tm.machine};
};

using Names = std::set<std::string>;

TEST_F(FilesTest, FindFirstFollowsTheFilespecRules) {
  struct Case {
    const char* filespec;
    Names found;
  };
  // Blank filespecs find nothing. A folder name, with or without a trailing separator, lists that
  // folder's files. The prefix comes back as typed, slashes and case included, while found names
  // come back upper case. Missing folders and the unmapped drive Q find nothing.
  const Case cases[] = {
      {"", {}},
      {" ", {}},
      {"   ", {}},
      {"C:\\DOCS\\", {"C:\\DOCS\\A.TXT", "C:\\DOCS\\B.DOC"}},
      {"C:\\DOCS", {"C:\\DOCS\\A.TXT", "C:\\DOCS\\B.DOC"}},
      {"c:/docs/", {"c:/docs/A.TXT", "c:/docs/B.DOC"}},
      {"C:", {"C:\\NOTES.TXT", "C:\\README"}},
      {"C:\\", {"C:\\NOTES.TXT", "C:\\README"}},
      {"DOCS", {"DOCS\\A.TXT", "DOCS\\B.DOC"}},
      {"DOCS\\..", {"DOCS\\..\\NOTES.TXT", "DOCS\\..\\README"}},
      {"C:\\DOCS\\*.DOC", {"C:\\DOCS\\B.DOC"}},
      {"C:\\DOCS\\B.DOC", {"C:\\DOCS\\B.DOC"}},
      {"*.DOC", {}},
      {"C:*.TXT", {"C:NOTES.TXT"}},
      {"C:\\DOCS\\*.XYZ", {}},
      {"C:\\NOWHERE", {}},
      {"C:\\NOWHERE\\*.*", {}},
      {"Q:\\*.*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filespec);
    EXPECT_EQ(all_matches(c.filespec), c.found);
  }
}

TEST_F(FilesTest, EmptyAndBlankFilespecsMakeNoSearch) {
  // An unchanged folder_reads count proves that a blank filespec returns before any folder is
  // read.
  const std::size_t reads = run.files.search.folder_reads();
  EXPECT_FALSE(find_first(run, ""));
  EXPECT_FALSE(find_first(run, " "));
  EXPECT_EQ(run.files.search.folder_reads(), reads);
}

TEST_F(FilesTest, TheMatchsRecordAndNamePartStayReadable) {
  set_modified_time(tmp / "Docs/b.doc", kOld);
  const std::optional<std::string_view> found = find_first(run, "C:\\DOCS\\*.DOC");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, run.files.full_name());
  EXPECT_EQ(run.files.found_name(), "B.DOC");
  const dos::SearchRecord& record = run.files.search.record();
  // An ordinary file has attribute 0. Its size is the two bytes of "bb", and its stamp is kOld
  // converted by stamp_from_host.
  EXPECT_EQ(record.attribute, 0);
  EXPECT_EQ(record.size, 2u);
  EXPECT_EQ(record.name, "B.DOC");
  EXPECT_EQ(record.stamp, dos::stamp_from_host(kOld));
  EXPECT_FALSE(find_next(run));
}

TEST_F(FilesTest, FilespecsBeyondTheWorkPathAreNotFoundNamesBeyondItAre) {
  // "C:\" and 56 letters make a 59-byte filespec, the longest that the folder retry still
  // takes; one more letter and only explicit patterns reach the folder's files.
  const std::string base = "C:\\" + std::string(56, 'f');
  // The longer folder gets one more letter, which makes a 60-byte filespec.
  const std::string longer = "C:\\" + std::string(57, 'f');
  // Both folders get the same three files, with names of one, three and four letters.
  for (const std::string& folder : {base.substr(3), longer.substr(3)}) {
    tmp.make_folder(folder);
    for (const char* name : {"a", "abc", "abcd"}) tmp.write(folder + "/" + name, "");
  }
  struct Case {
    std::string filespec;
    Names found;
  };
  // For the 59-byte base, base plus "\ABC" is 63 bytes and is found. Adding "D" reaches 64 and is
  // not. For the 60-byte folder, only the explicit "?" pattern finds anything, and it matches the
  // one-letter name alone.
  const Case cases[] = {
      // Full names of 64 bytes and more ("...\abcd") are found like any other.
      {base, {base + "\\A", base + "\\ABC", base + "\\ABCD"}},
      {base + "\\", {base + "\\A", base + "\\ABC", base + "\\ABCD"}},
      {base + "\\*", {base + "\\A", base + "\\ABC", base + "\\ABCD"}},
      {base + "\\ABC", {base + "\\ABC"}},
      {base + "\\ABCD", {}},  // a filespec of 64 bytes: the work path does not take it
      {longer, {}},
      {longer + "\\", {}},
      {longer + "\\?", {longer + "\\A"}},
      {std::string(1000, '*'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filespec + " (" + std::to_string(c.filespec.size()) + " bytes)");
    EXPECT_EQ(all_matches(c.filespec), c.found);
  }
}

TEST_F(FilesTest, NewerOnlyReplacesOnlyOlderTargets) {
  struct Case {
    const char* name;
    std::optional<std::time_t> target_time;  // nullopt: no target
    std::time_t source_time;
    CopyRule rule;
    CopyOutcome outcome;
  };
  // Newer-only copies only when the source's stamp is in a later two-second unit than the
  // target's. Equal or earlier stamps are skipped, and a missing target is always copied. kAlways
  // ignores the stamps.
  const Case cases[] = {
      {"equal stamps", kOld, kOld, CopyRule::kNewerOnly, CopyOutcome::kSkipped},
      {"one second later, same two-second unit", kOld, kOld + 1, CopyRule::kNewerOnly,
       CopyOutcome::kSkipped},
      {"one day later", kOld, kOld + kDay, CopyRule::kNewerOnly, CopyOutcome::kCopied},
      {"one day earlier", kOld, kOld - kDay, CopyRule::kNewerOnly, CopyOutcome::kSkipped},
      {"target missing", std::nullopt, kOld, CopyRule::kNewerOnly, CopyOutcome::kCopied},
      {"older source, always", kOld, kOld - kDay, CopyRule::kAlways, CopyOutcome::kCopied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.write("source.txt", "new contents");
    set_modified_time(tmp / "source.txt", c.source_time);
    // The target is removed at the start of each case, so the cases do not depend on one another.
    unlink((tmp / "TARGET.TXT").c_str());
    if (c.target_time) {
      tmp.write("TARGET.TXT", "old");
      set_modified_time(tmp / "TARGET.TXT", *c.target_time);
    }
    // The source is named in upper case while the host file is lower case, so source names resolve
    // without regard to case. The new target takes the name as typed.
    EXPECT_EQ(copy("SOURCE.TXT", "C:\\TARGET.TXT", c.rule), (CopyResult{c.outcome}));
    const bool copied = c.outcome == CopyOutcome::kCopied;
    EXPECT_EQ(tmp.read("TARGET.TXT"), copied ? "new contents" : "old");
    // A copied target takes its source's modification time. A skipped one keeps its own.
    EXPECT_EQ(modified_time(tmp / "TARGET.TXT"), copied ? c.source_time : *c.target_time);
    // The listing proves that no extra or temporary file is left beside the target.
    EXPECT_EQ(tmp.listing(), ".only.doc Docs Sub.doc TARGET.TXT notes.txt readme source.txt");
  }
}

TEST_F(FilesTest, ATargetAsNewAsItsSourceIsSkippedEvenWhenReadOnly) {
  tmp.write("source.txt", "new contents");
  tmp.write("locked.txt", "read-only");
  chmod((tmp / "locked.txt").c_str(), 0444);
  struct Case {
    const char* name;
    std::time_t source_time;
    CopyRule rule;
    CopyResult result;
  };
  const Case cases[] = {
      {"as new, newer only", kOld, CopyRule::kNewerOnly, {CopyOutcome::kSkipped}},
      {"newer, newer only",
       kOld + kDay,
       CopyRule::kNewerOnly,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"as new, always", kOld, CopyRule::kAlways, {CopyOutcome::kFailed, DosError::kAccessDenied}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_modified_time(tmp / "source.txt", c.source_time);
    // The locked file's stamp is reset in every round, so the "as new" cases compare equal stamps.
    set_modified_time(tmp / "locked.txt", kOld);
    // The newer-only stamp check comes before the target is opened, so a read-only target as new
    // as its source is skipped, not failed.
    EXPECT_EQ(copy("C:\\source.txt", "C:\\locked.txt", c.rule), c.result);
    EXPECT_EQ(tmp.read("locked.txt"), "read-only");
  }
}

TEST_F(FilesTest, CopyingAMatchTakesTheSourcesStampFromTheSearch) {
  set_modified_time(tmp / "Docs/b.doc", kOld);
  struct Case {
    const char* name;
    std::optional<std::time_t> target_time;  // nullopt: no target
    CopyOutcome outcome;
  };
  const Case cases[] = {
      {"target missing", std::nullopt, CopyOutcome::kCopied},
      {"older target", kOld - kDay, CopyOutcome::kCopied},
      {"target as new", kOld, CopyOutcome::kSkipped},
      {"newer target", kOld + kDay, CopyOutcome::kSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((tmp / "b.bak").c_str());
    if (c.target_time) {
      tmp.write("b.bak", "old");
      set_modified_time(tmp / "b.bak", *c.target_time);
    }
    // The search is run again in each round, so copy_match always has b.doc as its current match.
    ASSERT_TRUE(find_first(run, "C:\\DOCS\\*.DOC"));
    EXPECT_EQ(copy_match(run, "C:\\b.bak", CopyRule::kNewerOnly), CopyResult{c.outcome});
    const bool copied = c.outcome == CopyOutcome::kCopied;
    EXPECT_EQ(tmp.read("b.bak"), copied ? "bb" : "old");
    EXPECT_EQ(modified_time(tmp / "b.bak"), copied ? kOld : *c.target_time);
  }
  // The search's word decides: a source gone since it was found is not looked for when the
  // target is up to date, only when it has to be copied.
  ASSERT_TRUE(find_first(run, "C:\\DOCS\\*.DOC"));
  // The source is deleted after it was found, while the search still holds its record.
  ASSERT_EQ(unlink((tmp / "Docs/b.doc").c_str()), 0);
  EXPECT_EQ(copy_match(run, "C:\\b.bak", CopyRule::kNewerOnly), CopyResult{CopyOutcome::kSkipped});
  set_modified_time(tmp / "b.bak", kOld - kDay);
  EXPECT_EQ(copy_match(run, "C:\\b.bak", CopyRule::kNewerOnly),
            (CopyResult{CopyOutcome::kFailed, DosError::kFileNotFound}));
}

TEST_F(FilesTest, ConIsStandardOutputWhateverTheStamps) {
  TempFolder out;
  tmp.write("source.txt", "to the console");
  set_modified_time(tmp / "source.txt", kOld - kDay);
  tmp.write("CON", "a host file of that name");
  set_modified_time(tmp / "CON", kOld);
  const int flushes = tm.console.flushes();
  CopyResult result;
  CopyResult lower_case;
  CopyResult in_a_folder;
  {
    // For this scope, descriptor 1 points at a file, so whatever reaches standard output can be
    // read back.
    StandardOutputTo redirect(out / "stdout");
    result = copy("SOURCE.TXT", "CON");
    // The device is in every folder and in either case, as DOS has it: the host file of its
    // name is never the target.
    lower_case = copy("SOURCE.TXT", "con");
    // NUL with an extension still names the device, and nothing it receives reaches standard
    // output or the folder.
    in_a_folder = copy("SOURCE.TXT", "NUL.TXT");
  }
  EXPECT_EQ(result, CopyResult{CopyOutcome::kCopied});
  EXPECT_EQ(lower_case, CopyResult{CopyOutcome::kCopied});
  EXPECT_EQ(in_a_folder, CopyResult{CopyOutcome::kCopied});
  // Two copies of the text arrive, one each for CON and con. NUL.TXT adds nothing.
  EXPECT_EQ(out.read("stdout"), "to the consoleto the console");
  EXPECT_GT(tm.console.flushes(), flushes) << "the console's own bytes go first";
  EXPECT_EQ(tmp.read("CON"), "a host file of that name");
  EXPECT_FALSE(tmp.exists("NUL.TXT"));
}

TEST_F(FilesTest, ACopyMovesEveryByteWhateverItsSteps) {
  std::string bytes(100'000, '\0');
  // Every byte follows a pattern that repeats only every 251 positions, so a dropped or misplaced
  // piece shows up as a mismatch.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  tmp.write("big.bin", bytes);
  TransferLog log;
  // The log is a local that outlives the copy, so the observer pointer stays valid for every
  // transfer it reports.
  run.files.copy_observer = &log;
  EXPECT_EQ(copy("BIG.BIN", "COPY.BIN"), CopyResult{CopyOutcome::kCopied});
  // The host may copy inside the kernel (seen as writes only) or through a buffer.
  std::size_t written = 0;
  for (std::size_t piece : log.writes) written += piece;
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(tmp.read("COPY.BIN"), bytes);
}

TEST_F(FilesTest, CopiesIntoOneFolderReadItOnlyOnce) {
  tmp.make_folder("OUT");
  for (int i = 0; i < 40; ++i) tmp.write(std::string("Docs/f").append(std::to_string(i)), "x");
  // The count of folder reads is taken only after the fixture and the 40 sources exist.
  const std::size_t reads = run.files.names.folders().reads();
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string("F").append(std::to_string(i));
    // The sources are typed upper case while the host files are lower case, and every target is
    // new.
    ASSERT_EQ(copy("C:\\Docs\\" + name, "C:\\OUT\\" + name), CopyResult{CopyOutcome::kCopied});
  }
  // Every source is spelled in another case and every target is missing, so each name was
  // looked for in its folder's listing: each folder was read once and kept in step after.
  EXPECT_EQ(run.files.names.folders().reads(), reads + 2);
  // OUT\F7 exists with its source's stamp. Named here in lower case, it is found in the kept
  // listing and skipped under newer-only.
  EXPECT_EQ(copy("C:\\DOCS\\F7", "C:\\OUT\\f7"), CopyResult{CopyOutcome::kSkipped});
}

TEST_F(FilesTest, FailuresLeaveTargetsAsTheyWere) {
  tmp.write("source.txt", "new contents");
  tmp.write("locked.txt", "read-only");
  chmod((tmp / "locked.txt").c_str(), 0444);
  set_modified_time(tmp / "locked.txt", kOld - kDay);
  tmp.write("empty.txt", "");
  // twin.txt is a hard link to source.txt, the same file under a second name.
  ASSERT_EQ(link((tmp / "source.txt").c_str(), (tmp / "twin.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((tmp / "fifo.txt").c_str(), 0666), 0);
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    CopyRule rule;
    CopyResult result;
  };
  const Case cases[] = {
      {"read-only target",
       "SOURCE.TXT",
       "LOCKED.TXT",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"missing target folder",
       "SOURCE.TXT",
       "C:\\NOWHERE\\SOURCE.TXT",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kPathNotFound}},
      {"target is a folder",
       "SOURCE.TXT",
       "DOCS",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"onto itself",
       "SOURCE.TXT",
       "c:\\source.txt",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"onto itself through a hard link",
       "SOURCE.TXT",
       "TWIN.TXT",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"target is a FIFO",
       "SOURCE.TXT",
       "FIFO.TXT",
       CopyRule::kNewerOnly,
       {CopyOutcome::kFailed, DosError::kAccessDenied}},
      {"onto itself, newer only",
       "SOURCE.TXT",
       "SOURCE.TXT",
       CopyRule::kNewerOnly,
       {CopyOutcome::kSkipped}},
      {"missing source",
       "NOTHERE.TXT",
       "NEW.TXT",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kFileNotFound}},
      {"invalid drive",
       "SOURCE.TXT",
       "Q:NEW.TXT",
       CopyRule::kAlways,
       {CopyOutcome::kFailed, DosError::kInvalidDrive}},
  };
  // No failing case may add, remove or rename anything, temporary files included.
  const std::string before = tmp.listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(copy(c.source, c.target, c.rule), c.result);
    EXPECT_EQ(tmp.listing(), before);
  }
  EXPECT_EQ(tmp.read("locked.txt"), "read-only");
  EXPECT_EQ(tmp.read("source.txt"), "new contents");
  EXPECT_EQ(modified_time(tmp / "locked.txt"), kOld - kDay);
}

TEST_F(FilesTest, AWriteErrorOnStandardOutputIsAFailure) {
  tmp.write("source.txt", "nowhere to go");
  CopyResult result;
  {
    // Every write to /dev/full fails for lack of space, which must come back as kDiskFull.
    StandardOutputTo full("/dev/full");
    result = copy("SOURCE.TXT", "CON");
  }
  EXPECT_EQ(result, (CopyResult{CopyOutcome::kFailed, DosError::kDiskFull}));
}

// The outcome of a copy made in a child process, so limits and signals stay with the child:
// the child's exit code is 0 when the copy failed with a full disk, -signal when it was killed.
int copy_in_child(const std::function<void(Run&)>& prepare, const char* target) {
  // The child builds its own machine and Run, and prepare changes only the child. _exit ends the
  // child without running the forked test process's destructors.
  const pid_t pid = fork();
  if (pid == 0) {
    testkit::TestMachine child_machine;
    auto child_run = std::make_unique<Run>(child_machine.machine);
    prepare(*child_run);
    const CopyResult result = copy_file(*child_run, "BIG.BIN", target, CopyRule::kAlways);
    _exit(result == CopyResult{CopyOutcome::kFailed, DosError::kDiskFull} ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal death is returned as its negated number, any other ending as the exit code.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// With SIGXFSZ ignored, a write past the limit stores only part or fails, instead of killing the
// process. The soft and hard limits are both 100,000 bytes.
void limit_file_size(Run&) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{100'000, 100'000};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Kills the process at its first write, so the copy is cut off with a target partly written.
class KillAfterFirstWrite final : public CopyObserver {
 public:
  void transferred(Transfer transfer, std::size_t) override {
    if (transfer == Transfer::kWrite) std::raise(SIGKILL);
  }
};

TEST_F(FilesTest, AnUnfinishedCopyNeverReplacesNorLooksUpToDate) {
  // Two full buffers: under the size limit the second write stores only part and is the last
  // one, so only noticing the short write tells the copy is incomplete.
  tmp.write("BIG.BIN", std::string(kTwoPieces, 'n'));
  set_modified_time(tmp / "BIG.BIN", kOld + kDay);
  struct Case {
    const char* name;
    std::function<void(common::Run&)> prepare;
    int status;
  };
  // Static, so the capture-less lambda can take its address and the pointer stays valid in the
  // child.
  static KillAfterFirstWrite killer;
  const Case cases[] = {
      {"the file size limit stops a write part-way", limit_file_size, 0},
      {"killed part-way", [](common::Run& r) { r.files.copy_observer = &killer; }, -SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.write("old.bin", "the old target");
    set_modified_time(tmp / "old.bin", kOld);
    // Status 0 means the child's copy reported kDiskFull. Either way, the old target keeps its
    // contents and stamp.
    EXPECT_EQ(copy_in_child(c.prepare, "OLD.BIN"), c.status);
    EXPECT_EQ(tmp.read("old.bin"), "the old target");
    EXPECT_EQ(modified_time(tmp / "old.bin"), kOld);

    // A new target that could not be finished must not appear under its name.
    EXPECT_EQ(copy_in_child(c.prepare, "NEW.BIN"), c.status);
    EXPECT_FALSE(tmp.exists("NEW.BIN"));
    // What a killed copy leaves behind is hidden: no search of the folder shows it.
    EXPECT_EQ(all_matches("C:\\*.*"),
              (Names{"C:\\BIG.BIN", "C:\\NOTES.TXT", "C:\\OLD.BIN", "C:\\README"}));
  }
}

TEST_F(FilesTest, AShortLastWriteToStandardOutputIsAFailure) {
  // The second write is the last one and stores only part: nothing but its count tells.
  tmp.write("BIG.BIN", std::string(kTwoPieces, 'n'));
  // out.bin lies inside the temporary folder, so the parent can read what the child wrote.
  const std::string out = tmp / "out.bin";
  const int status = copy_in_child(
      [&out](common::Run& r) {
        limit_file_size(r);
        // In the child, descriptor 1 is pointed at out.bin after the size limit is set, so CON
        // writes land there under the limit.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 1);
        close(fd);
      },
      "CON");
  EXPECT_EQ(status, 0);
  // Exactly the limit's 100,000 bytes were stored: the short write put part of its piece in the
  // file and was still reported.
  EXPECT_EQ(tmp.read("out.bin").size(), 100'000u);
}

TEST_F(FilesTest, EveryCodeAHostFailureMapsToHasItsText) {
  set_dos_output(run);
  // Every errno from 1 to 199 must map to an error that has its own text, never the "DOS error N"
  // fallback.
  for (int host_errno = 1; host_errno < 200; ++host_errno) {
    const DosError error = dos::dos_error_from_errno(host_errno);
    SCOPED_TRACE(dos::code_of(error));
    // The console is cleared for each code, so each search sees only one report.
    tm.console.clear();
    report_dos_error(run, error);
    EXPECT_EQ(tm.console.bytes().find("DOS error"), std::string::npos);
  }
}

TEST_F(FilesTest, ErrorReportsCarryTheTextsOfTheCodes) {
  // Codes with no text, here 0, 14, 19 and 65535, fall back to "DOS error" and the number. Each
  // report ends in LF then CR.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {1, "Invalid function number"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "Access denied"},
      {6, "Invalid handle"},
      {7, "Memory control blocks destroyed"},
      {8, "Insufficient memory"},
      {9, "Invalid memory block address"},
      {10, "Invalid environment"},
      {11, "Invalid format"},
      {12, "Invalid access code"},
      {13, "Invalid data"},
      {14, "DOS error 14"},
      {15, "Invalid drive specified"},
      {16, "Attempted to remove the current directory"},
      {17, "Not same device"},
      {18, "No more files"},
      {31, "General failure"},
      {39, "Insufficient disk space"},
      {80, "File exists"},
      {0, "DOS error 0"},
      {19, "DOS error 19"},
      {65535, "DOS error 65535"},
  };
  set_dos_output(run);
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    tm.console.clear();
    report_dos_error(run, code);
    EXPECT_EQ(tm.console.bytes(), std::string("*** ERROR ***  ") + text + "\n\r");
  }
  tm.console.clear();
  // The DosError overload must give the same line as the numeric code 8.
  report_dos_error(run, DosError::kInsufficientMemory);
  EXPECT_EQ(tm.console.bytes(), "*** ERROR ***  Insufficient memory\n\r");
}

TEST_F(FilesTest, ErrorReportsInBiosOutputModeGoToTheScreen) {
  // Without set_dos_output the report is written on the screen: row one from its start, with the
  // cursor moved to the next row. The console gets nothing.
  report_dos_error(run, 8);
  EXPECT_EQ(tm.screen.row_text(0).substr(0, 34), "*** ERROR ***  Insufficient memory");
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{1, 0}));
  EXPECT_TRUE(tm.console.bytes().empty());
}

// A long copy must not keep the banner before it off the screen: each file service hands the
// output held back to the display before it starts.
TEST_F(FilesTest, FileWorkShowsTheOutputBeforeIt) {
  struct Case {
    const char* name;
    std::function<void()> work;
  };
  // A search is run first, so copy_match has a current match to copy.
  ASSERT_TRUE(find_first(run, "readme"));
  const Case cases[] = {
      {"copy of a match", [&] { EXPECT_EQ(copy_match(run, "copied2", CopyRule::kAlways).outcome, CopyOutcome::kCopied); }},
      {"search", [&] { find_first(run, "*.*"); }},
      {"copy", [&] { copy("readme", "copied"); }},
      {"delete", [&] { delete_matches(run, "*.nothing"); }},
      {"write into a file",
       [&] { EXPECT_TRUE(write_into_file(run, "LOG.TXT", FileWrite::kCreate, [] {})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each service must flush the console at least once, whatever it finds to do.
    const int flushes = tm.console.flushes();
    c.work();
    EXPECT_GT(tm.console.flushes(), flushes);
  }
}

TEST_F(FilesTest, DeletingEveryMatchPassesOverWhatCannotGo) {
  for (const char* name : {"one.tmp", "TWO.TMP", "three.tmp", ".hidden.tmp", "keep.txt"}) {
    tmp.write(name, "");
  }
  chmod((tmp / "three.tmp").c_str(), 0444);
  // Two are deleted: one.tmp and TWO.TMP. The read-only three.tmp stays, and .hidden.tmp never
  // matches.
  EXPECT_EQ(delete_matches(run, "*.TMP"), 2);
  EXPECT_EQ(tmp.listing(),
            ".hidden.tmp .only.doc Docs Sub.doc keep.txt notes.txt readme three.tmp");
  EXPECT_EQ(delete_matches(run, "C:\\DOCS"), 2) << "a folder's ordinary files";
  EXPECT_EQ(tmp.listing("Docs"), ".secret.doc");
  // An empty filespec deletes nothing.
  EXPECT_EQ(delete_matches(run, ""), 0);
  EXPECT_EQ(delete_matches(run, "KEEP.TXT"), 1) << "a name in another letter case";
  EXPECT_EQ(delete_matches(run, "KEEP.TXT"), 0);
  // A filespec in a missing folder deletes nothing and reports zero.
  EXPECT_EQ(delete_matches(run, "NOSUCH\\KEEP.TXT"), 0);
}

TEST_F(FilesTest, WritingTextIntoAFileThroughStandardOutput) {
  const FileIdentity before = standard_output_identity();
  set_dos_output(run);
  print_text(run, "before ");
  // The text's own escapes reach the file as an ESC byte, a CR and an LF, as the read-back below
  // shows.
  ASSERT_TRUE(write_into_file(run, "C:\\DOCS\\LOG.TXT", FileWrite::kCreate,
                              [&] { print_text(run, "first\\#\\\\13\\\\10"); }));
  // The second write starts in BIOS mode. Its text still goes to the file, and the mode is
  // restored afterwards.
  set_bios_output(run);
  ASSERT_TRUE(write_into_file(run, "c:\\docs\\log.txt", FileWrite::kAppend,
                              [&] { print_text(run, "second"); }));
  EXPECT_EQ(run.output_mode, OutputMode::kBios) << "the output mode is given back";
  set_dos_output(run);
  print_text(run, "after");
  tm.console.flush();
  EXPECT_EQ(tmp.read("Docs/LOG.TXT"), "first\x1b\r\nsecond");
  // The console holds only the text printed outside the two writes.
  EXPECT_EQ(tm.console.bytes(), "before after");
  // Descriptor 1 refers to the same open file as before the writes.
  EXPECT_EQ(standard_output_identity(), before);

  // Appending to a missing file with nothing printed still leaves the file behind.
  ASSERT_TRUE(write_into_file(run, "LOG.TXT", FileWrite::kAppend, [] {}));
  EXPECT_TRUE(tmp.exists("LOG.TXT")) << "adding to a missing file creates it";
  ASSERT_TRUE(write_into_file(run, "C:\\DOCS\\LOG.TXT", FileWrite::kCreate,
                              [&] { print_text(run, "afresh"); }));
  EXPECT_EQ(tmp.read("Docs/LOG.TXT"), "afresh");
}

TEST_F(FilesTest, AFileThatCannotBeWrittenGetsNothingPrinted) {
  tmp.write("locked.txt", "as it was");
  chmod((tmp / "locked.txt").c_str(), 0444);
  bool printed = false;
  auto print = [&] { printed = true; };
  // Opening fails before the print callback would run, and the error is returned instead.
  EXPECT_EQ(write_into_file(run, "LOCKED.TXT", FileWrite::kCreate, print).error(),
            DosError::kAccessDenied);
  EXPECT_EQ(write_into_file(run, "LOCKED.TXT", FileWrite::kAppend, print).error(),
            DosError::kAccessDenied);
  EXPECT_EQ(write_into_file(run, "C:\\NOWHERE\\X.TXT", FileWrite::kCreate, print).error(),
            DosError::kPathNotFound);
  EXPECT_FALSE(printed);
  EXPECT_EQ(tmp.read("locked.txt"), "as it was");
}

// A ProgramEnd thrown inside the callback passes through write_into_file. Standard output and the
// output mode are still restored, and the text printed before the throw stays in the file.
TEST_F(FilesTest, AProgramEndingWhileWritingIntoAFileGivesStandardOutputBack) {
  const FileIdentity before = standard_output_identity();
  EXPECT_THROW(static_cast<void>(write_into_file(run, "PART.TXT", FileWrite::kCreate,
                                                 [&] {
                                                   print_text(run, "part");
                                                   throw ProgramEnd{};
                                                 })),
               ProgramEnd);
  EXPECT_EQ(standard_output_identity(), before);
  EXPECT_EQ(run.output_mode, OutputMode::kBios);
  EXPECT_EQ(tmp.read("PART.TXT"), "part");
}

TEST(FolderNamesTest, WhichPatternsNameAnExistingFolder) {
  TempFolder tmp;
  tmp.make_folder("Backup");
  tmp.make_folder("Old.Dir");
  tmp.make_folder(".keep");
  tmp.make_folder("Backup/inner");
  tmp.write("new.txt", "");
  // The current directory is Backup, so INNER is found relative to it, and ".." steps back to the
  // root.
  ScopedCurrentDirectory cwd(tmp / "Backup");
  struct Case {
    const char* pattern;
    bool folder;
  };
  // A trailing separator, a bare drive, a file, wildcards, and ".." after a missing folder all
  // count as no folder. Forward slashes, any case and dot-named folders do name one.
  const Case cases[] = {
      {"C:\\BACKUP", true},
      {"c:/backup", true},
      {"INNER", true},
      {"C:\\OLD.DIR", true},
      {"C:\\.KEEP", true},
      {".", true},
      {"..", true},
      {"C:\\BACKUP\\..", true},
      {"..\\OLD.DIR", true},
      {"C:\\BACKUP\\", false},
      {"C:", false},
      {"", false},
      {"C:\\NEW.TXT", false},
      {"C:\\NOWHERE", false},
      {"C:\\NOWHERE\\..", false},
      {"C:\\BACK*", false},
      {"C:\\BACKU?", false},
      {"Q:\\BACKUP", false},
  };
  // The machine is built after the directory change, with drive C mapped to the folder's root.
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  common::Run run{tm.machine};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(names_folder(run, c.pattern), c.folder);
  }
}

}  // namespace
}  // namespace common
