// The most heap a call holds at once, and what it leaves held when it returns, counted through
// AddressSanitizer's allocator hooks: every malloc, new and realloc of Qt, libpng and libjpeg
// included. Counts bytes, not time, so the figures are the same at every run. Without
// AddressSanitizer nothing is counted.
//   const std::optional<qint64> bytes = HeapPeakOf([&] { LoadPicture(path); });
//   const std::optional<HeapUse> use = HeapUseOf([&] { picture = LoadPicture(path); });  // use->kept: the picture
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator interface (g++ 12 ships no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
int __sanitizer_get_ownership(const volatile void* p);
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace rt::testing {

struct HeapUse {
  qint64 peak = 0;  // the most held at once during the call
  qint64 kept = 0;  // held when it returned: what the values it made outside it hold
};

#if defined(__SANITIZE_ADDRESS__)

inline constexpr bool kHeapCounted = true;

struct HeapCount {
  std::atomic<qint64> current{0};
  std::atomic<qint64> peak{0};
};

inline HeapCount& Heap() {
  static HeapCount count;
  return count;
}

inline void CountMalloc(const volatile void*, std::size_t size) {
  HeapCount& heap = Heap();
  const qint64 now = heap.current.fetch_add(static_cast<qint64>(size)) + static_cast<qint64>(size);
  qint64 peak = heap.peak.load();
  while (now > peak && !heap.peak.compare_exchange_weak(peak, now)) {
  }
}

inline void CountFree(const volatile void* pointer) {
  if (pointer != nullptr && __sanitizer_get_ownership(pointer)) {
    Heap().current.fetch_sub(static_cast<qint64>(__sanitizer_get_allocated_size(pointer)));
  }
}

// Once for the whole run: hooks installed again would count every allocation once more.
inline bool HooksInstalled() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
  return installed;
}

template <typename F>
std::optional<HeapUse> HeapUseOf(F&& call) {
  if (!HooksInstalled()) return std::nullopt;
  HeapCount& heap = Heap();
  const qint64 start = heap.current.load();
  heap.peak.store(start);
  call();
  return HeapUse{heap.peak.load() - start, heap.current.load() - start};
}

#else

inline constexpr bool kHeapCounted = false;

template <typename F>
std::optional<HeapUse> HeapUseOf(F&& call) {
  call();
  return std::nullopt;
}

#endif

template <typename F>
std::optional<qint64> HeapPeakOf(F&& call) {
  const std::optional<HeapUse> use = HeapUseOf(call);
  if (!use) return std::nullopt;
  return use->peak;
}

}  // namespace rt::testing
