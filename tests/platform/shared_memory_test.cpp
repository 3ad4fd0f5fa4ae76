#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace korvel {
namespace {

std::string UniqueName(const char* what) {
  return std::string("korvel_test_") + what + "_" + std::to_string(getpid());
}

bool ObjectExists(const std::string& name) {
  struct stat st {};
  return stat(("/dev/shm" + SharedMemoryObjectName(name)).c_str(), &st) == 0;
}

TEST(SharedMemoryName, IsAValidPosixNameDerivedFromTheShareName) {
  EXPECT_EQ(SharedMemoryObjectName("KORVELDMF_TOP"), "/KORVELDMF_TOP");
  EXPECT_EQ(SharedMemoryObjectName("Local\\a/b"), "/Local_a_b");
  EXPECT_EQ(SharedMemoryObjectName(std::string("x\ty", 3)), "/x_y");
  EXPECT_EQ(SharedMemoryObjectName(""), "/_");
  EXPECT_EQ(SharedMemoryObjectName(std::string(400, 'a')).size(), 250u);
}

TEST(SharedMemory, PartnersSeeEachOthersWritesAndTheCreatorRemovesIt) {
  const std::string name = UniqueName("share");
  std::string error;
  SharedMemoryMapping creator;
  ASSERT_EQ(creator.Open(name, 4096, &error), 1) << error;
  EXPECT_TRUE(creator.created());
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm" + SharedMemoryObjectName(name)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<unsigned char*>(creator.data())[100], 0);

  SharedMemoryMapping partner;
  ASSERT_EQ(partner.Open(name, 4096, &error), 1) << error;
  EXPECT_FALSE(partner.created());
  std::memcpy(creator.data(), "height", 6);
  EXPECT_EQ(std::memcmp(partner.data(), "height", 6), 0);

  creator.Close();
  EXPECT_FALSE(ObjectExists(name));
  // The partner keeps its view until it closes.
  EXPECT_EQ(std::memcmp(partner.data(), "height", 6), 0);
}

TEST(SharedMemory, AMappingOfAnotherSizeIsRefusedWithTheReason) {
  const std::string name = UniqueName("size");
  std::string error;
  SharedMemoryMapping first;
  ASSERT_EQ(first.Open(name, 80000, &error), 1);
  SharedMemoryMapping second;
  EXPECT_EQ(second.Open(name, 20000, &error), 0);
  EXPECT_FALSE(second.isOpen());
  EXPECT_NE(error.find("80000"), std::string::npos) << error;
  EXPECT_NE(error.find("20000"), std::string::npos) << error;
  // The refused open leaves the partner's mapping alone.
  EXPECT_TRUE(ObjectExists(name));
  EXPECT_EQ(first.size(), 80000u);
}

TEST(SharedMemory, EmptySizeIsRefused) {
  SharedMemoryMapping m;
  std::string error;
  EXPECT_EQ(m.Open(UniqueName("empty"), 0, &error), 0);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvel
