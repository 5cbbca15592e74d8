/*
 * Builds a small menu through the App base class, with a subclass that supplies only the window
 * functions. An item goes into a submenu and the submenu into a bar, and the bar must then hold
 * the item with its accelerator.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/shell.hpp"

namespace velmora::shell {
namespace {

// An application that keeps the App's own menu operations, as backends do
// that make no native objects up front.
class PlainApp final : public App {
 public:
  WebviewWindow* get_webview_window(std::string_view) override { return nullptr; }
  Result<WebviewWindow*> build_window(WebviewWindowBuilder&&) override { return fail("no windows here"); }
};

TEST(MenuValues, SubmenusAndBarsGetDistinctGeneratedIdsAndHoldWhatIsAppended) {
  PlainApp app;
  auto item = app.create_menu_item("reload", "Reload", true, Accelerator{0, "F5"});
  auto submenu = app.create_submenu("File", false);
  auto bar = app.create_menu_bar();
  ASSERT_TRUE(item && submenu && bar);

  EXPECT_EQ(item->id, "reload");
  EXPECT_FALSE(submenu->enabled);
  // A set drops equal values, so three elements prove three different ids.
  const std::set<std::string> ids{submenu->id, bar->id, item->id};
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_FALSE(submenu->id.empty());

  // The submenu is filled before it goes into the bar. The test relies on this order and shows
  // nothing about items appended to the submenu later.
  ASSERT_TRUE(app.append(*submenu, *item));
  ASSERT_TRUE(app.append(*bar, *submenu));
  ASSERT_EQ(bar->entries.size(), 1u);
  ASSERT_EQ(bar->entries[0].items.size(), 1u);
  EXPECT_EQ(bar->entries[0].items[0].accelerator, (Accelerator{0, "F5"}));
}

}  // namespace
}  // namespace velmora::shell
