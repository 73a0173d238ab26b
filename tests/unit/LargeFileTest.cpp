// Media files of 4 GiB and more (long videos) are files like any other, also on a 32-bit board,
// where file sizes and inode numbers must not be squeezed into 32 bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "core/Utilities.h"
#include "server/AssetFolder.h"
#include "tests/unit/TestSupport.h"

namespace {

constexpr uint64_t kLarge = (uint64_t{4} << 30) + 1;

class LargeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sparse: it takes no room on disk.
    int fd = open(dir.File("long.mp4").c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_EQ(ftruncate64(fd, static_cast<off64_t>(kLarge)), 0) << strerror(errno);
    close(fd);
    dir.Write("short.mp4", "");
  }
  TestSupport::TempDir dir;
};

TEST_F(LargeFile, ExistsAndIsPicked) {
  EXPECT_TRUE(FileExists(dir.File("long.mp4")));
  EXPECT_FALSE(IsDirectory(dir.File("long.mp4")));
  testing::internal::CaptureStdout();
  std::set<std::string> picked;
  for (int i = 0; i < 40; ++i) picked.insert(GetRandomFile(dir.Path(), "mp4"));
  std::string first = GetFileByIndex(dir.Path(), 0, "mp4");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(picked, (std::set<std::string>{dir.File("long.mp4"), dir.File("short.mp4")}));
  EXPECT_EQ(first, dir.File("long.mp4"));
}

TEST_F(LargeFile, IsAnAssetARemoteClientMayName) {
  AssetFolder assets(dir.Path());
  try {
    EXPECT_EQ(assets.Resolve(dir.File("long.mp4")), dir.File("long.mp4"));
  } catch (const std::string& refused) {
    ADD_FAILURE() << refused;
  }
}

}  // namespace
