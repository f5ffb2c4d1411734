// The most heap a call holds at once, counted through AddressSanitizer's allocator hooks: every
// malloc, new and realloc of Qt, libpng and libjpeg included. Counts bytes, not time, so the
// figure is the same at every run. Without AddressSanitizer nothing is counted.
//   const std::optional<qint64> bytes = HeapPeakOf([&] { LoadPicture(path); });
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

template <typename F>
std::optional<qint64> HeapPeakOf(F&& call) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
  if (!installed) return std::nullopt;
  HeapCount& heap = Heap();
  const qint64 start = heap.current.load();
  heap.peak.store(start);
  call();
  return heap.peak.load() - start;
}

#else

inline constexpr bool kHeapCounted = false;

template <typename F>
std::optional<qint64> HeapPeakOf(F&& call) {
  call();
  return std::nullopt;
}

#endif

}  // namespace rt::testing
