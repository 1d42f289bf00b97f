/*
 * Checks how DOS names become host paths, against a real directory tree built afresh for each
 * fixture test. The fixture fills a temporary directory, makes it the current one and maps drive C
 * to its board directory, so names without a drive resolve from the tree and C: names from board.
 * Tables of cases compare paths, error numbers and causes; a last test reads the drive map from
 * the environment.
 */
#include "dos/dos_name.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::CurrentDirectory;
using testing::MakeDirectory;
using testing::TempDir;
using testing::WriteFile;

class DosNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirectory(dir_ / "board/display");
    MakeDirectory(dir_ / "Mixed");
    WriteFile(dir_ / "board/display/bbsnews.bbs", "x");
    WriteFile(dir_ / "plain", "x");
    // "MÄRZ.TXT" in UTF-8 on disk, as a Linux tool would have named it.
    WriteFile(dir_ / "m\xC3\xA4rz.txt", "x");
    drives_.directories['C' - 'A'] = dir_ / "board";
  }

  TempDir dir_;
  // Declared after dir_, whose path it needs; members are destroyed in reverse order, so this one
  // goes while the directory still exists.
  CurrentDirectory cwd_{dir_.path()};
  DriveMap drives_;
};

TEST_F(DosNameTest, FindsNamesAsDosWould) {
  struct Case {
    std::string dos_name;
    std::string host_path;
  };
  // Found components take their spelling on disk, "." and ".." stay in the path, and doubled or
  // trailing separators drop out. C:DISPLAY, with no separator, still starts at the drive's
  // directory.
  const std::vector<Case> cases = {
      {"BOARD\\DISPLAY\\BBSNEWS.BBS", "board/display/bbsnews.bbs"},
      {"BOARD/DISPLAY/BBSNEWS.BBS", "board/display/bbsnews.bbs"},
      {"BOARD\\\\DISPLAY\\", "board/display"},
      {"MIXED\\NEW.TXT", "Mixed/NEW.TXT"},  // not there yet: name as given
      {"C:\\DISPLAY\\BBSNEWS.BBS", dir_ / "board/display/bbsnews.bbs"},
      {"C:DISPLAY", dir_ / "board/display"},
      {"PLAIN", "plain"},
      {".\\BOARD\\..\\PLAIN", "./board/../plain"},
      {"M\x8ERZ.TXT", "m\xC3\xA4rz.txt"},  // code page 437 Ä
      {dir_.path() + "/BOARD", dir_ / "board"},
  };
  for (const Case& c : cases) {
    const HostPath mapped = MapDosName(c.dos_name, drives_);
    EXPECT_EQ(mapped.dos_error, 0) << c.dos_name;
    EXPECT_EQ(mapped.path, c.host_path) << c.dos_name;
  }
}

TEST_F(DosNameTest, AnExactMatchWinsAndCaseVariantsResolveTheSameWay) {
  MakeDirectory(dir_ / "twins/DATA");
  MakeDirectory(dir_ / "twins/data");
  MakeDirectory(dir_ / "twins/Data");
  EXPECT_EQ(MapDosName("TWINS\\DATA\\X", drives_).path, "twins/DATA/X");
  ::rmdir((dir_ / "twins/DATA").c_str());
  // With DATA gone, Data and data both match; D (68) sorts before d (100), so Data wins each time.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(MapDosName("TWINS\\DATA\\X", drives_).path, "twins/Data/X");
  }
}

TEST_F(DosNameTest, Failures) {
  // The link names itself, so following it never reaches a directory.
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
  struct Case {
    std::string dos_name;
    int dos_error;
    std::string cause;  // the first directory at fault, named whole
  };
  // Causes show absolute paths, and the temporary directory's path is known only at run time.
  const std::string here = ShownHostPath(".");
  const std::vector<Case> cases = {
      {"D:\\BBS\\X", 68,
       "drive D: is not mapped: set QUILLPOD_DRIVE_D to the directory that "
       "stands for D:"},
      {"NOWHERE\\X", 76, "the directory " + here + "/NOWHERE does not exist"},
      {"PLAIN\\X", 76, here + "/plain is not a directory"},
      {"BOARD\\NONE\\X\\Y", 76,
       "the directory " + here + "/board/NONE does not exist"},
      {"LOOP\\X", 76, "a symbolic link loop on the way to " + here + "/loop"},
  };
  for (const Case& c : cases) {
    const HostPath mapped = MapDosName(c.dos_name, drives_);
    EXPECT_EQ(mapped.dos_error, c.dos_error) << c.dos_name;
    EXPECT_EQ(mapped.cause, c.cause) << c.dos_name;
  }
}

TEST_F(DosNameTest, UnsearchableDirectoryIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root searches every directory";
  MakeDirectory(dir_ / "locked/inner");
  ::chmod((dir_ / "locked").c_str(), 0);
  // inner exists, but mode 0 on locked denies the search for it: 75, not 76.
  EXPECT_EQ(MapDosName("LOCKED\\INNER\\X", drives_).dos_error, 75);
}

TEST(DriveMapTest, ReadsOneVariablePerLetter) {
  ::setenv("QUILLPOD_DRIVE_C", "/srv/bbs", 1);
  ::setenv("QUILLPOD_DRIVE_D", "", 1);
  // The map holds its own strings, so the variables can be unset before the checks.
  const DriveMap drives = DriveMap::FromEnvironment();
  ::unsetenv("QUILLPOD_DRIVE_C");
  ::unsetenv("QUILLPOD_DRIVE_D");
  EXPECT_EQ(drives.directories['C' - 'A'], "/srv/bbs");
  EXPECT_FALSE(drives.directories['D' - 'A'].has_value());
  // Only the path is compared, as /srv/bbs need not exist on the host.
  EXPECT_EQ(MapDosName("C:\\PELGAR", drives).path, "/srv/bbs/PELGAR");
}

}  // namespace
}  // namespace quillpod
