#include "shell/win32/missing_runtime.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

constexpr wchar_t download_page[] = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  // The dialog has one link; anything else is not ours to open.
  if (notification == TDN_HYPERLINK_CLICKED && lstrcmpW(reinterpret_cast<const wchar_t*>(lparam), download_page) == 0) {
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

bool is_missing_runtime(HRESULT hr) noexcept { return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

bool is_transient_start_failure(HRESULT hr) noexcept { return hr == HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }

void show_start_failure_dialog(std::string_view reason) noexcept {
  try {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = L"Не удалось запустить Velmora.";
    const std::wstring content =
        L"Окно программы с компонентом Microsoft Edge WebView2 не удалось создать.\n\nПричина: " + to_wide(reason) +
        L"\n\nЗакройте другие копии Velmora и запустите её снова. Если ошибка повторится, переустановите "
        L"WebView2 Runtime.";
    config.pszContent = content.c_str();
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
  } catch (...) {
    // Out of memory for the text: the start fails all the same, with its report.
  }
}

void show_missing_runtime_dialog() noexcept {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"The Microsoft Edge WebView2 Runtime was not found.";
  const std::wstring content =
      std::wstring(L"Velmora shows its window with the WebView2 Runtime, which must be installed first. "
                   L"Download it from <a href=\"") +
      download_page +
      L"\">the WebView2 Runtime download page</a>, install it and start Velmora again.\n\n"
      L"A runtime installed for another user account is not available to this one.";
  config.pszContent = content.c_str();
  config.pfCallback = &on_dialog_event;
  // The function is imported when the program is loaded (common controls
  // version 6, which the manifest asks for), so it is always there to call.
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace velmora::shell::win32
