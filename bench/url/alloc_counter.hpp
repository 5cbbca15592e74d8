// Counts calls of the global operator new in this program, so a benchmark can
// show that a function it measures allocates nothing.
#pragma once

#include <cstdint>

namespace velmora::bench {

// Allocations made through any form of operator new since the program started.
[[nodiscard]] std::uint64_t allocation_count() noexcept;

}  // namespace velmora::bench
