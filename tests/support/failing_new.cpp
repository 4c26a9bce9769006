// Test shim, preloaded into a built program (LD_PRELOAD): the program's C++ allocations
// fail as when memory has run out. ORV_FAIL_NEW="N" makes the Nth allocation attempt of
// the process fail, "N:K" the K attempts from the Nth on. ORV_FAIL_NEW_COUNT=FILE writes
// the number of allocations made into FILE when the process ends, so that a test can
// spread the failures over a whole run.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_count{0};
long g_first = -1;  // the first allocation that fails (1-based), -1: none
long g_fails = 1;

// Read before main; the program's own allocations come later.
[[maybe_unused]] const bool kRead = [] {
  if (const char* v = std::getenv("ORV_FAIL_NEW")) {
    char* end = nullptr;
    g_first = std::strtol(v, &end, 10);
    if (end && *end == ':') g_fails = std::strtol(end + 1, nullptr, 10);
  }
  return true;
}();

struct CountAtExit {
  ~CountAtExit() {
    if (const char* file = std::getenv("ORV_FAIL_NEW_COUNT")) {
      if (std::FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "%ld\n", g_count.load());
        std::fclose(f);
      }
    }
  }
} g_count_at_exit;

bool Fails() {
  const long n = ++g_count;
  return g_first > 0 && n >= g_first && n < g_first + g_fails;
}

// As the library's operator new: an allocation that fails calls the new-handler, which
// makes memory available (and the allocation is tried again) or throws.
void Retry() {
  const std::new_handler handler = std::get_new_handler();
  if (!handler) throw std::bad_alloc();
  handler();
}

void* Allocate(std::size_t size) {
  for (;;) {
    if (!Fails())
      if (void* p = std::malloc(size ? size : 1)) return p;
    Retry();
  }
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  for (;;) {
    if (!Fails())
      if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    Retry();
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
