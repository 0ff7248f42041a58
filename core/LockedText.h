#pragma once
// The one way a text field of a shared block is read and written: only the fixed-size copy of the
// characters happens under the block's lock; the conversion between UTF-8 and Windows-1250 runs
// outside it, before a write and after a read, so the lock is never held for an allocation.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Ansi.h"
#include "core/ShortString.h"
#include "platform/Mutex.h"

namespace orv {

// The raw characters of a field, copied under lock.
template <class Lock, std::size_t N>
ShortString<N> CopyLockedText(Lock& lock, const ShortString<N>& field) EXCLUDES(lock) {
  ShortString<N> copy;
  BasicLock<Lock> g(lock);
  copy.len = static_cast<std::uint8_t>(field.Length());
  std::memcpy(copy.data, field.data, copy.len);
  return copy;
}

// The field as UTF-8.
template <class Lock, std::size_t N>
std::string GetLockedText(Lock& lock, const ShortString<N>& field) EXCLUDES(lock) {
  return CopyLockedText(lock, field).Get();
}

// Stores UTF-8 text in its Windows-1250 form, cut to the capacity (bytes past the new length stay
// as they were). Returns false when it had to cut.
template <class Lock, std::size_t N>
bool SetLockedText(Lock& lock, ShortString<N>& field, std::string_view utf8) EXCLUDES(lock) {
  const std::string ansi = ToAnsi(utf8);
  BasicLock<Lock> g(lock);
  return field.SetRaw(ansi);
}

}  // namespace orv
