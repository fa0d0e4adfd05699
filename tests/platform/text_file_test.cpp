// The host's line files: CR LF lines, the recreate sequence of the export
// file, the lock of the deny modes, and copies that never leave half a file.
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mode = host::TextFile::Mode;

// Drives platform::LineFile and platform::copyFile against real files, and checks the bytes left
// on disk with plain streams instead of through the code under test. The fixture gives each test
// an empty folder named after the process id and the test, so parallel runs don't meet, and
// deletes it afterwards. Tests that compare written lines close the LineFile before they read the
// bytes back.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("text_file_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A reused process id can meet the folder of a run that died before TearDown; leftovers would
    // upset the missing-file and folder() checks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& p) {
    // Binary mode keeps CR LF visible; a file that can't be opened reads as "", just like an empty
    // one.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream dies with the statement, so the bytes are flushed and the file closed on
  // return.
  static void write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting makes the exact comparisons possible.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(TextFileTest, RecreatingAMissingFileCreatesItAndLinesEndInCrLf) {
  // The export file's sequence: open, close, remove, create, close, open.
  platform::LineFile f;
  f.setName(path("out.syt"));
  EXPECT_FALSE(f.open(Mode::ReadWriteDenyWrite).ok());
  f.close();
  EXPECT_FALSE(f.remove().ok());
  ASSERT_TRUE(f.create().ok());
  f.close();
  ASSERT_TRUE(f.open(Mode::ReadWriteDenyWrite).ok());
  ASSERT_TRUE(f.add("EMPLEADO,NOMBRE").ok());
  ASSERT_TRUE(f.add("").ok());
  ASSERT_TRUE(f.add("E1,PEREZ ANA  ").ok());
  // Each line counts its CR LF: 15 + 2, 0 + 2 and 14 + 2, the last including two trailing blanks,
  // 35 bytes in all.
  EXPECT_EQ(f.size(), 17 + 2 + 16);
  f.close();
  EXPECT_EQ(read(path("out.syt")), "EMPLEADO,NOMBRE\r\n\r\nE1,PEREZ ANA  \r\n");
  EXPECT_EQ(f.size(), -1);
  EXPECT_EQ(f.failedAdds(), 0);
}

TEST_F(TextFileTest, RecreatingAnOldFileReplacesItsLines) {
  write(path("out.syt"), "old line\r\nanother\r\n");
  platform::LineFile f;
  f.setName(path("out.syt"));
  ASSERT_TRUE(f.open(Mode::ReadWriteDenyWrite).ok());
  f.close();
  ASSERT_TRUE(f.remove().ok());
  ASSERT_TRUE(f.create().ok());
  // Unlike the previous test, no close follows create, so open must also succeed on an object that
  // has just created its file.
  ASSERT_TRUE(f.open(Mode::ReadWriteDenyWrite).ok());
  ASSERT_TRUE(f.add("new").ok());
  f.close();
  EXPECT_EQ(read(path("out.syt")), "new\r\n");
}

TEST_F(TextFileTest, FailuresCarryTheSystemTextAndTheFileName) {
  platform::LineFile f;
  const std::string missing = path("no/such/folder/out.syt");
  f.setName(missing);
  const host::Status open = f.open(Mode::ReadOnlyDenyAll);
  EXPECT_FALSE(open.ok());
  EXPECT_EQ(open.file, missing);
  EXPECT_EQ(open.text, "no existe");
  const host::Status create = f.create();
  EXPECT_FALSE(create.ok());
  EXPECT_EQ(create.file, missing);

  // Neither open nor create succeeded, so this add has no open file: it is refused and counted.
  const host::Status add = f.add("line");
  EXPECT_FALSE(add.ok());
  EXPECT_EQ(add.file, missing);
  EXPECT_EQ(f.failedAdds(), 1);
}

TEST_F(TextFileTest, AFileOpenInADenyModeIsInUseForAnyOtherOpen) {
  write(path("page.wmf"), "x");
  for (Mode first : {Mode::ReadWriteDenyWrite, Mode::ReadOnlyDenyAll}) {
    for (Mode second : {Mode::ReadWriteDenyWrite, Mode::ReadOnlyDenyAll}) {
      // Both objects share one process, so the lock must hold between two opens of it; classic
      // POSIX fcntl record locks, owned by the process, would let b in.
      platform::LineFile a, b;
      a.setName(path("page.wmf"));
      b.setName(path("page.wmf"));
      ASSERT_TRUE(a.open(first).ok());
      const host::Status s = b.open(second);
      EXPECT_FALSE(s.ok());
      EXPECT_EQ(s.text, "el archivo está en uso por otro programa");
      EXPECT_EQ(s.file, path("page.wmf"));
      EXPECT_EQ(b.size(), -1) << "a refused open leaves the file closed";
      a.close();
      EXPECT_TRUE(b.open(second).ok()) << "closing releases the lock";
    }
  }
}

TEST_F(TextFileTest, AFileOpenForReadingTakesNoLines) {
  write(path("page.wmf"), "abc");
  platform::LineFile f;
  f.setName(path("page.wmf"));
  ASSERT_TRUE(f.open(Mode::ReadOnlyDenyAll).ok());
  EXPECT_EQ(f.size(), 3);
  EXPECT_FALSE(f.add("more").ok());
  f.close();
  EXPECT_EQ(read(path("page.wmf")), "abc");
}

TEST_F(TextFileTest, CopyIsByteForByteAndReplacesAnOldCopy) {
  std::string bytes;
  // The cast keeps the low byte, so any 256 consecutive values of i give every byte value: i = 38
  // gives 266, hence 10, an LF.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));  // NULs, CRs, LFs
  write(path("page.wmf"), bytes);
  write(path("copy001.wmf"), "old copy");
  ASSERT_TRUE(platform::copyFile(path("page.wmf"), path("copy001.wmf")).ok());
  EXPECT_EQ(read(path("copy001.wmf")), bytes);
  // An exact listing also catches a temporary file left beside the copy.
  EXPECT_EQ(folder(), (std::vector<std::string>{"copy001.wmf", "page.wmf"}));
}

TEST_F(TextFileTest, AFailedCopyNamesTheFileAndLeavesNothingBehind) {
  write(path("copy001.wmf"), "old copy");
  const host::Status noSource = platform::copyFile(path("missing.wmf"), path("copy001.wmf"));
  EXPECT_FALSE(noSource.ok());
  EXPECT_EQ(noSource.file, path("missing.wmf"));
  EXPECT_EQ(read(path("copy001.wmf")), "old copy");

  write(path("page.wmf"), "page");
  const std::string noFolder = path("gone/copy001.wmf");
  // Here the target side fails, so the status names the target, not the source as above.
  const host::Status noTarget = platform::copyFile(path("page.wmf"), noFolder);
  EXPECT_FALSE(noTarget.ok());
  EXPECT_EQ(noTarget.file, noFolder);
  EXPECT_EQ(folder(), (std::vector<std::string>{"copy001.wmf", "page.wmf"}));
}

}  // namespace
