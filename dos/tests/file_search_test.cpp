// DOS wildcards on short and long names, and searches over a temporary folder: which entries
// each search attribute admits, the search record, the DOS names of names DOS cannot spell,
// and one folder read per search.
#include "dos/file_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <tuple>
#include <string>

#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::TempFolder;

// As the cases show, "*" with no dot matches only names without an extension. A trailing "?" may
// match nothing ("*.DO?" takes "REPORT.DO"), but one inside may not ("F?LE" refuses "FLE").
// Letters fold by case, and names with several dots match "*.*" and "*.tar.gz". Bytes above 0x7F
// compare by value, so the 0x90 pattern misses the 0x82 name, and an empty pattern matches
// nothing.
TEST(Wildcards, MatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "REPORT.DOC", true},
      {"*.*", "README", true},
      {"*.*", "archive.tar.gz", true},
      {"*.*", "trailing.", true},
      {"*.*", "a-very-long-host-name-with-no-dots-at-all", true},
      {"*.", "README", true},
      {"*.", "REPORT.DOC", false},
      {"*", "README", true},
      {"*", "REPORT.DOC", false},
      {"*.DOC", "report.doc", true},
      {"*.DOC", "REPORT.DOCX", false},
      {"*.DO?", "REPORT.DO", true},
      {"*.DO?", "REPORT.DOC", true},
      {"*.?", "README", true},
      {"FILE????.*", "FILE.TXT", true},
      {"FILE????.*", "FILE1234.TXT", true},
      {"FILE????.*", "FILE12345.TXT", false},
      {"F?LE.TXT", "FLE.TXT", false},
      {"REPORT.DOC", "Report.Doc", true},
      {"REPORT.DOC", "REPORT.DOC.BAK", false},
      {"REPORT.", "REPORT", true},
      {"*.tar.gz", "backup.tar.gz", true},
      {"*.tar.gz", "backup.gz", false},
      {"Fil*.E?t", "Filenams.Ext", true},
      {"????N*.??t", "FILENAME.TXT", true},
      {"*N*.*", "longfilename.text", true},
      {"\x82*.*", "\x82t\x82.txt", true},
      {"\x90*.*", "\x82t\x82.txt", false},
      {"", "README", false},
      {".*", ".profile", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
    EXPECT_EQ(matches_wildcards(c.pattern, c.name), c.matches);
  }
}

// Sets up one entry for each kind the search attribute tells apart: plain, read-only, dot-named,
// folder, FIFO, a link to a file and a dangling link, all ending in .txt, plus other.doc outside
// "*.TXT".
class FileSearchTest : public ::testing::Test {
 protected:
  FileSearchTest() {
    tmp.write("a.txt", "12345");
    tmp.write("ro.txt", "");
    chmod((tmp / "ro.txt").c_str(), 0444);
    tmp.write(".hidden.txt", "");
    tmp.make_folder("sub.txt");
    mkfifo((tmp / "pipe.txt").c_str(), 0666);
    symlink("a.txt", (tmp / "link.txt").c_str());
    symlink("missing", (tmp / "dead.txt").c_str());
    tmp.write("other.doc", "");
  }

  // Every match of a search, by name.
  std::set<std::string> all(std::string_view filespec, std::uint8_t attributes) {
    std::set<std::string> found;
    // The loop ends on the first failing status, which is kNoMoreFiles at the normal end, so a
    // failed first yields an empty set.
    for (DosStatus s = search.first(names, filespec, attributes); s; s = search.next()) {
      found.insert(search.record().name);
    }
    return found;
  }

  TempFolder tmp;
  // Tests below add drive D to environment after names was built and then search D:, so they rely
  // on names reading the environment as it stands at each search.
  Environment environment{{"DOSDECK_DRIVE_C=" + tmp.path()}};
  DosNames names{environment};
  FileSearch search;
};

// Plain files, read-only ones and links to files are found in every case. The dot-named file needs
// kHidden, the folder kDirectory and the FIFO kSystem, while the dangling dead.txt is found under
// none of these attributes.
TEST_F(FileSearchTest, TheSearchAttributeAdmitsSpecialEntries) {
  using namespace attribute;
  struct Case {
    std::uint8_t attributes;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {0, {"A.TXT", "RO.TXT", "LINK.TXT"}},
      {kHidden, {"A.TXT", "RO.TXT", "LINK.TXT", "HIDDEN~1.TXT"}},
      {kDirectory, {"A.TXT", "RO.TXT", "LINK.TXT", "SUB.TXT"}},
      {kSystem, {"A.TXT", "RO.TXT", "LINK.TXT", "PIPE.TXT"}},
      {kHidden | kSystem | kDirectory,
       {"A.TXT", "RO.TXT", "LINK.TXT", "HIDDEN~1.TXT", "SUB.TXT", "PIPE.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attributes));
    EXPECT_EQ(all("C:\\*.TXT", c.attributes), c.found);
  }
}

TEST_F(FileSearchTest, TheRecordHoldsAttributeStampSizeAndName) {
  testkit::set_modified_time(tmp / "a.txt", 1'000'000'000);
  struct Case {
    const char* filespec;
    std::uint8_t attributes;
    std::uint8_t attribute;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"C:\\A.TXT", 0, 0, 5},
      {"C:\\RO.TXT", 0, attribute::kReadOnly, 0},
      {"C:\\SUB.TXT", attribute::kDirectory, attribute::kDirectory, 0},
      {"C:\\.HIDDEN.TXT", attribute::kHidden, attribute::kHidden, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filespec);
    // Each spec names one entry, so next at once reports kNoMoreFiles; a folder's size is left
    // unchecked.
    ASSERT_TRUE(search.first(names, c.filespec, c.attributes));
    EXPECT_EQ(search.record().attribute, c.attribute);
    if (c.attribute != attribute::kDirectory) {
      EXPECT_EQ(search.record().size, c.size);
    }
    EXPECT_EQ(search.next().error(), DosError::kNoMoreFiles);
  }
  // A lower-case spec finds the file. The record carries the upper-case DOS name and the stamp of
  // its modification time, while host_name keeps the host's spelling.
  ASSERT_TRUE(search.first(names, "c:\\a.TXT", 0));
  EXPECT_EQ(search.record().name, "A.TXT") << "the DOS name, in upper case";
  EXPECT_EQ(search.host_name().leaf, "a.txt");
  EXPECT_EQ(search.record().stamp, stamp_from_host(1'000'000'000));
}

TEST_F(FileSearchTest, SizesPastFourGigabytesReadAsTheLargest) {
  const int fd = open((tmp / "huge.bin").c_str(), O_CREAT | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  // ftruncate makes a 5 GiB file without writing it. Taken modulo 4 GiB, 5 GiB would read as 1
  // GiB, 0x40000000, so the expectation shows the size is held at 0xFFFFFFFF instead.
  ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
  close(fd);
  ASSERT_TRUE(search.first(names, "C:\\HUGE.BIN", 0));
  EXPECT_EQ(search.record().size, 0xFFFF'FFFFu);
}

// Each name DOS cannot spell has an alias of its own, and keeps its host name in the search.
TEST_F(FileSearchTest, NamesDosCannotSpellAreFoundByTheirAliases) {
  // A second folder mapped as drive D keeps these names out of the fixture's listings.
  TempFolder odd;
  environment.set("DOSDECK_DRIVE_D", odd.path());
  for (const char* name : {"back\\slash.txt", "x:y.txt", "\xff\xfe.txt", "\u65e5\u672c.txt",
                           "Caf\u00e9.txt", "\u263a.txt"}) {
    odd.write(name, "");
  }
  using Match = std::tuple<std::string, std::string, bool>;  // DOS name, host name, alias
  std::multiset<Match> found;
  for (DosStatus s = search.first(names, "D:*.*", 0); s; s = search.next()) {
    found.emplace(search.record().name, search.host_name().leaf, search.record().aliased);
  }
  // Each character DOS cannot spell becomes "_", and such a name gets a "~n" alias. The two names
  // that both come out as "__" take ~1 and ~2, while Café keeps an unaliased DOS name.
  EXPECT_EQ(found, (std::multiset<Match>{
                       {"BACK_S~1.TXT", "back\\slash.txt", true},
                       {"X_Y~1.TXT", "x:y.txt", true},
                       {"__~2.TXT", "\xff\xfe.txt", true},
                       {"__~1.TXT", "\u65e5\u672c.txt", true},
                       {"CAF\x82.TXT", "Caf\u00e9.txt", false},
                       {"_~1.TXT", "\u263a.txt", true},
                   }));
  EXPECT_EQ(all("D:\\X?Y.TXT", 0), (std::set<std::string>{"X_Y~1.TXT"}))
      << "a long name is matched too, \"?\" standing for what DOS cannot spell";
}

TEST_F(FileSearchTest, FailuresAndTheEndOfASearch) {
  // A missing folder, a drive with no mapping, a pattern with no match and an empty pattern each
  // make first fail. A call to next after a failed first reports kNoMoreFiles.
  EXPECT_EQ(search.first(names, "C:\\NOWHERE\\*.*", 0).error(), DosError::kPathNotFound);
  EXPECT_EQ(search.first(names, "Q:\\*.*", 0).error(), DosError::kInvalidDrive);
  EXPECT_EQ(search.first(names, "C:\\*.XYZ", 0).error(), DosError::kNoMoreFiles);
  EXPECT_EQ(search.first(names, "C:\\", 0).error(), DosError::kNoMoreFiles)
      << "an empty pattern matches nothing";
  EXPECT_EQ(search.next().error(), DosError::kNoMoreFiles);
}

TEST_F(FileSearchTest, OneFolderReadPerSearchAndFilesGoneMeanwhileArePassedOver) {
  TempFolder many;
  environment.set("DOSDECK_DRIVE_D", many.path());
  for (int i = 0; i < 300; ++i) many.write(std::string("f").append(std::to_string(i)).append(".dat"), "");
  // The count is taken before first so that only this search's folder reads are measured.
  const std::size_t reads = search.folder_reads();
  ASSERT_TRUE(search.first(names, "D:\\*.DAT", 0));
  // Half the files go after the folder was read: the search gives the rest and says so once.
  for (int i = 0; i < 300; i += 2) unlink((many / (std::string("f").append(std::to_string(i)).append(".dat"))).c_str());
  std::set<std::string> found{search.record().name};
  while (search.next()) found.insert(search.record().name);
  // 150 odd-numbered files remain. The first record was returned before the removals and may be an
  // even-numbered one, hence at most 151.
  EXPECT_GE(found.size(), 150u);
  EXPECT_LE(found.size(), 151u);
  // first and all the nexts that follow add just one read, so the vanished files are passed over
  // without reading the folder again.
  EXPECT_EQ(search.folder_reads(), reads + 1);
}

}  // namespace
}  // namespace dos
