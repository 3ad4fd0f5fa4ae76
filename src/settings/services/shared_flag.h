// A value that the batch or macro thread reads or writes while the
// user-interface thread runs: a std::atomic that copies by value, so that the
// group holding it is still reset by assigning {}.  Each access is atomic on
// its own; nothing orders it with the rest of its group.
#pragma once

#include <atomic>

namespace korvel {

template <class T>
class SharedFlag {
 public:
  constexpr SharedFlag(T value = T{}) noexcept : value_(value) {}
  SharedFlag(const SharedFlag& other) noexcept : value_(other.Load()) {}
  SharedFlag& operator=(const SharedFlag& other) noexcept {
    value_.store(other.Load());
    return *this;
  }
  SharedFlag& operator=(T value) noexcept {
    value_.store(value);
    return *this;
  }
  operator T() const noexcept { return Load(); }
  T Load() const noexcept { return value_.load(); }

 private:
  std::atomic<T> value_;
};

}  // namespace korvel
