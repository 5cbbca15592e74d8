// Allocation that fails on demand, for tests of what the program does when
// memory runs out where it cannot let an exception out (inside an engine's
// signal handler, in the page guard's message handler). A test program that
// links this replaces the global operator new: every plain allocation of the
// program goes through it, so a test can make the next ones fail as they
// would with no memory left. Run such cases in a death-test child
// (EXPECT_EXIT): the allocator is the whole process's.
#pragma once

namespace velmora::test_support {

// From now on every allocation fails (std::bad_alloc, or null for the
// nothrow forms) until this is called with false.
void refuse_memory(bool refuse) noexcept;

// How many allocations have failed so: a test that wants the failure to
// have happened checks that it did.
[[nodiscard]] int refused_allocations() noexcept;

}  // namespace velmora::test_support
