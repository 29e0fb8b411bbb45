#pragma once
// Room for a whole file's text in memory.
#include <sys/mman.h>

#include <cstdint>
#include <string>

namespace velltax::base {

// Reserves `bytes` in `s` and, for a large text, asks the kernel to back the room with huge
// pages: filling 64 MiB of fresh memory page by page costs 16,384 page faults, more time than the
// copying itself. Only advice: where huge pages are off, nothing changes.
inline void reserve_large(std::string& s, size_t bytes) {
  s.reserve(bytes);
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (s.capacity() < 4 * kHuge) return;
  auto begin = reinterpret_cast<uintptr_t>(s.data());
  uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  uintptr_t last = (begin + s.capacity()) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace velltax::base
