/*
 * Goes through the four combinations of page_sees_drag's two inputs. The page loses a drag only
 * when a handler is set and the drag comes from another program; one begun in this program still
 * reaches it.
 */
#include <gtest/gtest.h>

#include "shell/rules/drag_drop.hpp"

namespace velmora::shell {
namespace {

struct DragCase {
  bool drag_drop_handler;
  DragOrigin origin;
  bool page_sees;
};

TEST(DragDrop, HandlerKeepsOnlyOtherProgramsDragsFromThePage) {
  const DragCase table[] = {
      {false, DragOrigin::other_program, true},
      {false, DragOrigin::this_program, true},
      {true, DragOrigin::other_program, false},
      {true, DragOrigin::this_program, true},
  };
  for (const auto& c : table) {
    EXPECT_EQ(page_sees_drag(c.drag_drop_handler, c.origin), c.page_sees)
        << "handler " << c.drag_drop_handler << ", from another program "
        << (c.origin == DragOrigin::other_program);
  }
}

}  // namespace
}  // namespace velmora::shell
