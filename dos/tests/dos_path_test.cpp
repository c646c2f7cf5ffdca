// DOS names on host folders: drive letters, both separators, every part found whatever its
// letter case on disk, trailing dots, "..", and the failures a DOS program sees.
#include "dos/dos_path.h"
#include "dos/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/dos_files.h"
#include "testkit/temp_folder.h"

namespace dos {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

std::string real(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> r(realpath(path.c_str(), nullptr), &std::free);
  return r ? std::string(r.get()) : "<" + path + ">";
}

// Every drive unset but C and D, which are folders of the temporary tree.
class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    environment.set("DOSDECK_DRIVE_C", tmp.path());
    environment.set("DOSDECK_DRIVE_D", tmp / "drive-d/");
    tmp.make_folder("Docs");
    tmp.make_folder("Docs/Sub");
    tmp.make_folder("drive-d");
    tmp.make_folder("exact");
    tmp.write("Docs/Report.TXT", "report");
    tmp.write("Docs/Sub/notes.txt", "notes");
    tmp.write("readme", "readme");
    tmp.write("exact/abc", "lower");
    tmp.write("exact/ABC", "upper");
    tmp.write("drive-d/file.d", "d");
    tmp.write("Caf\u00e9.txt", "utf-8 name");
  }

  // Where a resolved name lies, relative to the temporary folder.
  std::string where(const HostName& name) {
    std::string folder = real(name.folder);
    std::string root = real(tmp.path());
    if (folder.starts_with(root)) folder = folder.substr(root.size());
    return folder + "/" + name.leaf + (name.exists ? "" : " (new)");
  }

  TempFolder tmp;
  Environment environment;
  DosNames names{environment};
};

TEST_F(DosPathTest, NamesResolveOnTheirDrivesWhateverTheCase) {
  ScopedCurrentDirectory cwd(tmp / "Docs");
  struct Case {
    const char* dos_name;
    const char* host;
  };
  const Case cases[] = {
      {"C:\\DOCS\\REPORT.TXT", "/Docs/Report.TXT"},
      {"c:\\docs\\report.txt", "/Docs/Report.TXT"},
      {"C:/dOCS/sUB/NOTES.TXT", "/Docs/Sub/notes.txt"},
      {"C:\\\\Docs//Sub\\notes.txt", "/Docs/Sub/notes.txt"},
      {"C:\\README.", "/readme"},
      {"C:\\README", "/readme"},
      {"C:\\EXACT\\abc", "/exact/abc"},
      {"C:\\EXACT\\ABC", "/exact/ABC"},
      {"C:\\EXACT\\Abc", "/exact/ABC"},
      {"C:\\CAF\x82.TXT", "/Caf\u00e9.txt"},
      {"C:\\CAF\x90.TXT", "/CAF\u00c9.TXT (new)"},
      {"C:\\DOCS\\NEW.TXT", "/Docs/NEW.TXT (new)"},
      {"C:\\DOCS\\..\\README", "/readme"},
      {"C:\\..\\..\\README", "/readme"},
      {"C:\\.\\DOCS\\.\\REPORT.TXT", "/Docs/Report.TXT"},
      {"D:\\FILE.D", "/drive-d/file.d"},
      {"d:file.d", "/drive-d/file.d"},
      {"REPORT.TXT", "/Docs/Report.TXT"},
      {"sub\\notes.txt", "/Docs/Sub/notes.txt"},
      {"..\\README", "/readme"},
      {"\\README", "/readme"},
      {"C:sub\\notes.txt", "/Docs/Sub/notes.txt"},
      {std::string_view("C:\\README\0junk", 14).data(), "/readme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    DosResult<HostName> name = names.resolve(c.dos_name);
    ASSERT_TRUE(name) << code_of(name.error());
    EXPECT_EQ(where(*name), c.host);
  }
}

TEST_F(DosPathTest, FailuresAreTheDosOnes) {
  struct Case {
    const char* dos_name;
    DosError error;
  };
  const Case cases[] = {
      {"Q:\\FILE", DosError::kInvalidDrive},
      {"1:FILE", DosError::kInvalidDrive},
      {"C:\\NOWHERE\\FILE", DosError::kPathNotFound},
      {"C:\\README\\FILE", DosError::kPathNotFound},
      {"C:\\DOCS\\*.TXT", DosError::kFileNotFound},
      {"C:\\DO?S\\REPORT.TXT", DosError::kPathNotFound},
      {"C:\\DOCS\\...", DosError::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    EXPECT_EQ(names.resolve(c.dos_name).error(), c.error);
  }
  EXPECT_EQ(names.resolve_folder("C:\\README\\").error(), DosError::kPathNotFound);
}

TEST_F(DosPathTest, ALookUpTellsTheTimeOfAPlainFileOnly) {
  testkit::set_modified_time(tmp / "readme", 1'500'000'000);
  ASSERT_EQ(symlink("readme", (tmp / "link").c_str()), 0);
  struct Case {
    const char* dos_name;
    bool timed;
  };
  const Case cases[] = {
      {"C:\\readme", true},
      {"C:\\README", false},  // found by the folder's listing, not looked at itself
      {"C:\\LINK", false},    // the link's own time is not the file's
      {"C:\\DOCS", false},
      {"C:\\NEW.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    DosResult<LookedUpName> found = names.look_up(c.dos_name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file_modified.has_value(), c.timed);
    if (found->file_modified) {
      EXPECT_EQ(found->file_modified->tv_sec, 1'500'000'000);
    }
  }
}

TEST_F(DosPathTest, DriveFoldersComeFromTheEnvironment) {
  EXPECT_EQ(drive_folder(environment, 'c'), tmp.path());
  EXPECT_EQ(drive_folder(environment, 'D'), tmp / "drive-d") << "a trailing slash is dropped";
  EXPECT_EQ(drive_folder(environment, 'Q'), std::nullopt);
  EXPECT_EQ(drive_folder(environment, '1'), std::nullopt);
  {
    Environment without_c = environment;
    without_c.set("DOSDECK_DRIVE_C", std::nullopt);
    DosNames names_without_c{without_c};
    EXPECT_EQ(drive_folder(without_c, 'C'), "/");
    EXPECT_EQ(real(*names_without_c.resolve_folder("C:\\")), real("/"));
  }
  {
    ScopedCurrentDirectory in_d(tmp / "drive-d");
    EXPECT_EQ(current_drive(environment), 'D')
        << "the deepest drive folder holding the current directory";
  }
  ScopedCurrentDirectory in_c(tmp / "Docs/Sub");
  EXPECT_EQ(current_drive(environment), 'C');
}

TEST_F(DosPathTest, FoldersAreReadOnceForMissingNamesAndFollowOtherChanges) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_FALSE(names.resolve("C:\\DOCS\\NEW" + std::to_string(i) + ".TXT")->exists);
    DosResult<Handle> file = create_file(names, "C:\\DOCS\\MADE" + std::to_string(i) + ".TXT");
    ASSERT_TRUE(file);
    ASSERT_TRUE(close_handle(*file));
  }
  EXPECT_EQ(names.folders().reads(), 2u) << "the root for DOCS, then DOCS itself, once each";
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\made7.txt")), "/Docs/MADE7.TXT");

  // Another process adds a name in another case, then takes one away: the folder's new time
  // shows each change. The time is moved on by hand, as a change in the same clock tick as
  // ours is only told apart on hosts with fine-grained folder times.
  const std::time_t later = testkit::modified_time(tmp / "Docs") + 10;
  tmp.write("Docs/Other.Txt", "from elsewhere");
  testkit::set_modified_time(tmp / "Docs", later);
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\OTHER.TXT")), "/Docs/Other.Txt");
  ASSERT_EQ(unlink((tmp / "Docs/MADE3.TXT").c_str()), 0);
  testkit::set_modified_time(tmp / "Docs", later + 10);
  EXPECT_FALSE(names.resolve("C:\\DOCS\\made3.txt")->exists);
  EXPECT_EQ(names.folders().reads(), 4u);
}

TEST_F(DosPathTest, ASteadyStretchTrustsItsListingsAndChecksThemAgainAfterwards) {
  // Another process adds a name in another case; the folder's time is moved on by hand.
  const std::time_t now = testkit::modified_time(tmp / "Docs");
  int changes = 0;
  auto added_elsewhere = [&](const std::string& name) {
    tmp.write("Docs/" + name, "from elsewhere");
    testkit::set_modified_time(tmp / "Docs", now + 10 * ++changes);
  };
  ASSERT_FALSE(names.resolve("C:\\DOCS\\NEW.TXT")->exists);
  added_elsewhere("Before.Txt");
  {
    const FolderNames::Steady steady(names.folders());
    EXPECT_EQ(where(*names.resolve("C:\\DOCS\\BEFORE.TXT")), "/Docs/Before.Txt")
        << "a stretch starts from the folder as it is";
    for (int i = 0; i < 20; ++i) {
      DosResult<Handle> file = create_file(names, "C:\\DOCS\\MADE" + std::to_string(i) + ".TXT");
      ASSERT_TRUE(file);
      ASSERT_TRUE(close_handle(*file));
    }
    EXPECT_EQ(where(*names.resolve("C:\\DOCS\\made7.txt")), "/Docs/MADE7.TXT");
    added_elsewhere("During.Txt");
    EXPECT_FALSE(names.resolve("C:\\DOCS\\DURING.TXT")->exists) << "the listing is trusted";
  }
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\DURING.TXT")), "/Docs/During.Txt");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\made7.txt")), "/Docs/MADE7.TXT");
}

// An alias names its file in any part of a name, and follows the names this process adds: a
// real name that takes an alias's place moves the alias on, as a new search numbers it.
TEST_F(DosPathTest, AliasesResolveInEveryPartAndFollowNamesAdded) {
  tmp.make_folder("Docs/Long Folder Name");
  tmp.write("Docs/Long Folder Name/CMakeLists.txt", "cmake");
  tmp.write("Docs/two.dots.txt", "dots");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\LONGFO~1\\CMAKEL~1.TXT")),
            "/Docs/Long Folder Name/CMakeLists.txt");
  EXPECT_EQ(where(*names.resolve("c:\\docs\\twodot~1.txt")), "/Docs/two.dots.txt");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\two.dots.txt")), "/Docs/two.dots.txt")
      << "the long name typed whole";
  EXPECT_FALSE(names.resolve("C:\\DOCS\\TWODOT~2.TXT")->exists);

  // A file made by its own DOS name changes no alias; a real file that is an alias's name,
  // made by its host name, takes the alias from the long name.
  const std::size_t reads = names.folders().reads();
  DosResult<Handle> file = create_file(names, "C:\\DOCS\\A.TXT");
  ASSERT_TRUE(file);
  ASSERT_TRUE(close_handle(*file));
  const std::string folder = names.resolve("C:\\DOCS\\LONGFO~1\\X")->folder;
  names.folders().before_change(folder);
  tmp.write("Docs/Long Folder Name/cmakel~1.txt", "real");
  names.folders().added(folder, "cmakel~1.txt");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\LONGFO~1\\CMAKEL~1.TXT")),
            "/Docs/Long Folder Name/cmakel~1.txt");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\LONGFO~1\\CMAKEL~2.TXT")),
            "/Docs/Long Folder Name/CMakeLists.txt");
  EXPECT_EQ(where(*names.resolve("C:\\DOCS\\TWODOT~1.TXT")), "/Docs/two.dots.txt");
  EXPECT_EQ(names.folders().reads(), reads) << "the aliases were made again, not the listing";
}

// A drive's folder is its root: ".." climbs to it and no further, however the name reaches it.
// A ".." takes back the folder named before it, so a link on the way does not change where it
// leads; a missing folder on the way is a missing path, as before any "..". Drive C is the folder "c" of the
// temporary tree, D a folder inside it; the tree above C holds a file C must never reach.
TEST(DriveRoot, DotDotStopsAtTheDrivesFolder) {
  TempFolder tmp;
  for (const char* folder : {"c", "c/Sub", "c/Sub/Deeper", "elsewhere", "elsewhere/inner"}) {
    tmp.make_folder(folder);
  }
  tmp.write("secret", "the host's");
  tmp.write("c/secret", "the drive's");
  ASSERT_EQ(symlink((tmp / "elsewhere/inner").c_str(), (tmp / "c/Sub/Out").c_str()), 0);
  ASSERT_EQ(symlink((tmp / "c").c_str(), (tmp / "c-link").c_str()), 0);
  const std::string root = real(tmp.path());
  const auto where = [&](const DosResult<HostName>& name) -> std::string {
    if (!name) return "error " + std::to_string(code_of(name.error()));
    std::string path = real(name->folder);
    if (path.starts_with(root)) path = path.substr(root.size());
    return name->leaf.empty() ? path : path + "/" + name->leaf;
  };

  struct Case {
    const char* c_folder;  // DOSDECK_DRIVE_C, in the temporary tree (or ".")
    const char* d_folder;  // DOSDECK_DRIVE_D, or none
    const char* current;   // the current directory
    const char* dos_name;
    const char* host;
  };
  const Case cases[] = {
      {"c", nullptr, "c/Sub/Deeper", "..\\..\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "../../../../secret", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "C:..\\..\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "..\\..\\..\\..\\", "/c"},
      {"c", nullptr, "c/Sub/Deeper", "..\\.\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "..\\NOSUCH\\..\\..\\..\\SECRET", "error 3"},
      {"c", nullptr, "c/Sub/Deeper", "..\\..\\SUB\\DEEPER\\..\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "C:\\SUB\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub/Deeper", "..\\NEW", "/c/Sub/NEW"},
      {"c", nullptr, "c/Sub", "OUT\\..\\..\\SECRET", "/c/secret"},
      {"c", nullptr, "c/Sub", "OUT\\", "/elsewhere/inner"},
      {"c-link", nullptr, "c/Sub/Deeper", "..\\..\\..\\SECRET", "/c/secret"},
      {"c-link", nullptr, "c/Sub/Deeper", "C:\\..\\SECRET", "/c/secret"},
      {"c", "c/Sub", "c/Sub/Deeper", "..\\..\\SECRET", "/c/Sub/SECRET"},
      {"c", "c/Sub", "c/Sub/Deeper", "C:..\\..\\..\\SECRET", "/c/secret"},
      {"c", "c/Sub", "c", "D:..\\..\\SECRET", "/c/Sub/SECRET"},
      {".", nullptr, "c/Sub", "\\..\\..\\SECRET", "/c/Sub/SECRET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + "> " + c.dos_name);
    Environment environment;
    // "." stays as it is: a drive's folder relative to where the program runs.
    environment.set("DOSDECK_DRIVE_C",
                    std::string_view(c.c_folder) == "." ? "." : tmp / c.c_folder);
    if (c.d_folder) environment.set("DOSDECK_DRIVE_D", tmp / c.d_folder);
    ScopedCurrentDirectory cwd(tmp / c.current);
    DosNames names{environment};
    EXPECT_EQ(where(names.resolve(c.dos_name)), c.host);
  }
}

}  // namespace
}  // namespace dos
