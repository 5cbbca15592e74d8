/*
 * Replaces the global new and delete with versions built on malloc and free, gated by one
 * process-wide atomic flag. While the flag is set, an allocation is refused and counted before
 * malloc is reached. The delete forms do not look at the flag, so memory obtained earlier can
 * still be released during a refusal.
 */
#include "tests/support/failing_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> refusing{false};
std::atomic<int> refused{0};

void* allocate(std::size_t size) {
  if (refusing.load()) {
    ++refused;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like exhaustion here, so a zero-size request asks
  // for one byte.
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

void* allocate(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  try {
    // Going through the throwing form keeps one flag check and one count per refusal.
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

namespace velmora::test_support {

void refuse_memory(bool refuse) noexcept { refusing = refuse; }

int refused_allocations() noexcept { return refused.load(); }

}  // namespace velmora::test_support

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept { return allocate(size, tag); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return allocate(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
