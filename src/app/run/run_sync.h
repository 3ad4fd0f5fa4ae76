// Instances that cut in lock-step block by block (SYNC) over a 9-byte shared
// block of status bytes and a control byte, and the hand-over of each
// block's tool position to a partner program (MAPFILE) over a 120-byte
// block.  The blocks are named shared memory that the start-up maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel {

// Status byte values.
inline constexpr std::uint8_t kSyncRunning = 0;
inline constexpr std::uint8_t kSyncReleased = 1;
inline constexpr std::uint8_t kSyncWaiting = 2;
inline constexpr std::uint8_t kSyncHeld = 3;
inline constexpr std::uint8_t kSyncNotTakingPart = 9;
// Control byte values.
inline constexpr std::uint8_t kSyncControlRun = 0;
inline constexpr std::uint8_t kSyncControlStop = 1;
inline constexpr std::uint8_t kSyncControlEnded = 2;

// Barrier results.
inline constexpr int kSyncGo = 0;
inline constexpr int kSyncHoldResult = 3;
inline constexpr int kSyncEndedResult = 4;
// No byte of the block changed for the whole patience: a partner is gone.
inline constexpr int kSyncPartnerLost = 5;
// The one who waits gave up (the abort key).
inline constexpr int kSyncAbandoned = 6;

// One copy's view of the status block.
struct SyncBarrier {
  std::uint8_t* bytes = nullptr;  // count status bytes, then the control byte
  int count = 0;
  int self = 0;
  // How long the barrier waits without any byte changing before it gives
  // up on the partners; below 0 it waits as long as it takes.
  std::int64_t patienceMs = 30000;
  // Milliseconds of a monotonic clock (a steady clock when null).
  std::int64_t (*clock)() = nullptr;
  // Called between the polls with the time waited so far; a non-zero
  // answer gives the wait up (kSyncAbandoned).  Null: nobody attends.
  int (*attend)(std::int64_t waitedMs) = nullptr;

  // 1 when the copy numbers fit the block: 1 <= count <= 8, self < count.
  bool Valid() const;
  int FirstActiveSlot() const;
  // Blocks until the block may be cut (kSyncGo), this copy is held before
  // it (kSyncHoldResult), some copy has ended its run (kSyncEndedResult) or
  // the partners stopped answering (kSyncPartnerLost) or the attendant gave
  // up (kSyncAbandoned).  Sleeps between polls.
  int Wait() const;
  std::uint8_t Status(int i) const;
  std::uint8_t Control() const;
  void SetStatus(int i, std::uint8_t v) const;
  void SetControl(std::uint8_t v) const;
  // A run starts: every byte 0.
  void Clear() const;
  // This copy's run ended: its status and the control byte 2.
  void EndRun() const;
};

// The MAPFILE block of a partner program.
struct PartnerHandOver {
  std::uint8_t* bytes = nullptr;  // 120 bytes
  void Offer(int mainLine, const double toolPoint[3]) const;
  bool Taken() const;
  void EndRun() const;
  std::int32_t Flag() const;
};

// The block the start-up mapped (null and 0 when none); the run's hooks are
// filled when the settings make a usable block of it, otherwise the reason
// is in *problem.
void AttachRunSync(void* data, std::size_t size, std::string* problem);
void DetachRunSync();
// Wires gRunSyncHooks once; attaching and detaching change only the data.
void InstallRunSyncServices();
// The barrier of this process, for the run and its tests.
const SyncBarrier& RunSyncBarrier();
// For tests: the clock the barrier of this process measures its waits with
// (a steady clock when null).
void SetRunSyncClock(std::int64_t (*clock)());
// The abort key or the panel's ESC while a run waits for its partners: 1
// when it was taken as the end of that wait.
int AbandonRunSyncWait();

}  // namespace korvel
