/*
 * Checks named shared memory that several mappings, in one process or in two, open by the same
 * name and size. The first Open creates the object and later ones join it; created() tells which
 * happened, and the creator's Close removes the name. The tests look for the object under
 * /dev/shm, and a forked child that gets killed stands for a partner that never closes.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace korvel {
namespace {

// Object names hold for the whole machine, so the process id keeps test runs at the same time
// apart.
std::string UniqueName(const char* what) {
  return std::string("korvel_test_") + what + "_" + std::to_string(getpid());
}

// Linux shows the objects under /dev/shm. The object name brings its own leading slash.
bool ObjectExists(const std::string& name) {
  struct stat st {};
  return stat(("/dev/shm" + SharedMemoryObjectName(name)).c_str(), &st) == 0;
}

TEST(SharedMemoryName, IsAValidPosixNameDerivedFromTheShareName) {
  EXPECT_EQ(SharedMemoryObjectName("KORVELDMF_TOP"), "/KORVELDMF_TOP");
  EXPECT_EQ(SharedMemoryObjectName("Local\\a/b"), "/Local_a_b");
  EXPECT_EQ(SharedMemoryObjectName(std::string("x\ty", 3)), "/x_y");
  // A slash alone names no object, so an empty share name gets a filler.
  EXPECT_EQ(SharedMemoryObjectName(""), "/_");
  // The 250 characters include the leading slash, so 249 of the 400 letters stay.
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
  // Byte 100 was never written: a new object starts out zeroed.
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
  // A refused Open leaves the mapping closed, and its message names both sizes so that the user
  // can see which partner differs.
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

// A process that maps the object, writes a mark into it and stays until it
// is killed, as a sharing run that never gets to close.
class Holder {
 public:
  // The child sends one byte once it has mapped and marked the object, and the constructor waits
  // for it, so a test can go on without a delay of its own.
  Holder(const std::string& name, std::size_t size) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      SharedMemoryMapping m;
      std::string error;
      char ok = m.Open(name, size, &error) == 1 ? 1 : 0;
      if (ok) std::memcpy(m.data(), "old", 3);
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    // With the parent's write end closed, the read below ends if the child dies early, instead of
    // waiting for good.
    close(ready[1]);
    char ok = 0;
    opened_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~Holder() { Kill(); }
  bool opened() const { return opened_; }
  // SIGKILL cannot be caught, so the child never reaches a Close. The wait is needed because an
  // ended child keeps its process id until it is collected and could still pass for running.
  // Setting pid_ to -1 makes the destructor's call do nothing after an explicit one.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool opened_ = false;
};

TEST(SharedMemory, ARunningPartnerKeepsItsObjectAndAKilledOnesIsReplaced) {
  const std::string name = UniqueName("killed");
  std::string error;
  Holder holder(name, 4096);
  ASSERT_TRUE(holder.opened());
  {
    // Alive: its grid is its own, and the same grid is shared.
    SharedMemoryMapping other;
    EXPECT_EQ(other.Open(name, 8192, &error), 0);
    SharedMemoryMapping partner;
    ASSERT_EQ(partner.Open(name, 4096, &error), 1) << error;
    EXPECT_FALSE(partner.created());
    EXPECT_EQ(std::memcmp(partner.data(), "old", 3), 0);
  }
  holder.Kill();
  // The partner above has closed by now, but it did not create the object and so left it in place.
  ASSERT_TRUE(ObjectExists(name));  // nobody removed it

  // Another grid: a new object of its own, made afresh and removed again.
  SharedMemoryMapping next;
  ASSERT_EQ(next.Open(name, 8192, &error), 1) << error;
  EXPECT_TRUE(next.created());
  EXPECT_EQ(static_cast<unsigned char*>(next.data())[0], 0);
  next.Close();
  EXPECT_FALSE(ObjectExists(name));

  // The same grid: no stale heights come with it.
  Holder again(name, 4096);
  ASSERT_TRUE(again.opened());
  again.Kill();
  SharedMemoryMapping same;
  ASSERT_EQ(same.Open(name, 4096, &error), 1) << error;
  // Although the size matches, the object of the ended process is not joined but made anew, so the
  // mark "old" is gone.
  EXPECT_TRUE(same.created());
  EXPECT_NE(std::memcmp(same.data(), "old", 3), 0);
}

}  // namespace
}  // namespace korvel
