// The Win32 window around the web view, under Wine and Xvfb, with a fake web
// view environment (no runtime exists here): what the window looks like
// while the web view is being created, and that nothing is left when its
// creation fails. Also the default window icon read from the executable's
// icon group, which this test program carries as velmora.exe does.
#include <gtest/gtest.h>

#include <string>

#include "shell/win32/application.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/icon.hpp"
#include "shell/win32/main_window.hpp"

namespace velmora::shell::win32 {
namespace {

// What the window was like when the web view was asked for.
struct Seen {
  HWND hwnd = nullptr;
  RECT client{};
  bool visible = true;
  std::wstring title;
  std::wstring first_menu;
  std::wstring first_item;
};

class FakeEnvironment final : public ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
 public:
  Seen seen;
  HRESULT result = E_FAIL;

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    seen.hwnd = parent;
    GetClientRect(parent, &seen.client);
    seen.visible = IsWindowVisible(parent) != FALSE;
    wchar_t text[128] = {};
    GetWindowTextW(parent, text, 128);
    seen.title = text;
    HMENU bar = GetMenu(parent);
    if (GetMenuStringW(bar, 0, text, 128, MF_BYPOSITION) > 0) seen.first_menu = text;
    if (GetMenuStringW(GetSubMenu(bar, 0), 0, text, 128, MF_BYPOSITION) > 0) seen.first_item = text;
    // Completes later, from the message queue, as the engine does.
    pending_ = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    current_ = this;
    SetTimer(nullptr, 0, 1, &FakeEnvironment::complete);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  static void CALLBACK complete(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto handler = std::move(current_->pending_);
    handler->Invoke(current_->result, nullptr);
  }
  static inline FakeEnvironment* current_ = nullptr;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> pending_;
};

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(MainWindow::register_class(GetModuleHandleW(nullptr))); }
};

TEST_F(Window, FailedWebViewLeavesNoWindow) {
  Application app{AppContext{}};
  auto start = url::parse("https://app.velmora.ru/");
  ASSERT_TRUE(start);
  auto reload = parse_accelerator("F5");
  ASSERT_TRUE(reload);
  MenuBar bar{"bar", {Submenu{"sub", "Velmora", true, {MenuItem{"reload", "Перезагрузить", true, *reload}}}}};
  WebviewWindowBuilder description(app, "main", ExternalUrl{*start});
  description.title("Velmora").devtools(false).inner_size(1200.0, 800.0).disable_drag_drop_handler().menu(bar);

  auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
  auto icon = load_default_window_icon();
  auto made = MainWindow::create(app, std::move(description), *environment, icon);

  ASSERT_FALSE(made.has_value());
  EXPECT_NE(made.error().description.find("could not create the web view (0x80004005"), std::string::npos)
      << made.error().description;
  const Seen& seen = environment->seen;
  ASSERT_NE(seen.hwnd, nullptr);
  // Wine runs at 96 dpi here: logical and physical pixels are the same.
  EXPECT_EQ(seen.client.right - seen.client.left, 1200);
  EXPECT_EQ(seen.client.bottom - seen.client.top, 800);
  EXPECT_FALSE(seen.visible) << "shown before its web view existed";
  EXPECT_EQ(seen.title, L"Velmora");
  EXPECT_EQ(seen.first_menu, L"Velmora");
  EXPECT_EQ(seen.first_item, L"\u041f\u0435\u0440\u0435\u0437\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c\tF5");
  EXPECT_FALSE(IsWindow(seen.hwnd));
  EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr), nullptr);
  EXPECT_EQ(app.get_webview_window("main"), nullptr);
}

TEST(DefaultIcon, IconGroupAtTheSystemIconSizeAsRgba) {
  auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(size));
  ASSERT_EQ(icon->rgba.size(), std::size_t{icon->width} * icon->height * 4);
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon->rgba[(y * icon->width + x) * 4 + 3]; };
  // The logo is a rounded square: clear corners, an opaque middle.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(icon->width - 1, icon->height - 1), 0);
  EXPECT_EQ(alpha(icon->width / 2, icon->height / 8), 255);

  // And back into a Win32 icon with the same pixels for the window.
  HICON handle = make_icon(*icon);
  ASSERT_NE(handle, nullptr);
  ICONINFO parts{};
  ASSERT_TRUE(GetIconInfo(handle, &parts));
  BITMAP bitmap{};
  GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, size);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(handle);
}

TEST(DefaultIcon, ImageThatIsNoIconMakesNone) {
  EXPECT_EQ(make_icon(Image{}), nullptr);
  EXPECT_EQ(make_icon(Image{{1, 2, 3}, 2, 2}), nullptr);
}

}  // namespace
}  // namespace velmora::shell::win32
