#include "shell/win32/start_failure.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "shell/win32/com.hpp"
#include "shell/win32/system_library.hpp"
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

namespace {

// The dialogs' common form: titled "Error", the error icon, OK; links, if
// any, open the runtime's download page and nothing else.
void show_error_dialog(const wchar_t* instruction, const std::wstring& content, bool links) noexcept {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (links ? TDF_ENABLE_HYPERLINKS : 0);
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = instruction;
  config.pszContent = content.c_str();
  if (links) config.pfCallback = &on_dialog_event;
  // From the common controls of System32 as the manifest names them
  // (version 6, which has task dialogs); never a comctl32.dll found elsewhere.
  using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  const auto show = system_function<TaskDialogFn>(L"comctl32.dll", "TaskDialogIndirect");
  if (show && SUCCEEDED((*show)(&config, nullptr, nullptr, nullptr))) return;
  // Without the common controls the user is still told, in a plain message
  // box (a link shows as its text).
  try {
    MessageBoxW(nullptr, (std::wstring(instruction) + L"\n\n" + content).c_str(), L"Error", MB_OK | MB_ICONERROR);
  } catch (...) {
    MessageBoxW(nullptr, instruction, L"Error", MB_OK | MB_ICONERROR);
  }
}

std::wstring download_link() {
  return std::wstring(L"<a href=\"") + download_page + L"\">странице загрузки WebView2 Runtime</a>";
}

}  // namespace

void show_start_failure_dialog(const Error& error) noexcept {
  try {
    const std::wstring reason =
        error.user_reason.empty() ? std::wstring(L"Не удалось подготовить окно программы.") : to_wide(error.user_reason);
    show_error_dialog(L"Не удалось запустить Velmora.",
                      L"Окно программы с компонентом Microsoft Edge WebView2 не удалось создать.\n\nПричина: " +
                          reason +
                          L"\n\nЗакройте другие копии Velmora и запустите её снова. Если ошибка повторится, "
                          L"переустановите WebView2 Runtime.",
                      false);
  } catch (...) {
    // Out of memory for the text: the start fails all the same, with its report.
  }
}

void show_missing_runtime_dialog() noexcept {
  try {
    show_error_dialog(L"Не найдена среда выполнения Microsoft Edge WebView2.",
                      L"Velmora показывает своё окно с помощью WebView2 Runtime, которую нужно сначала установить. "
                      L"Скачайте её на " +
                          download_link() +
                          L", установите и запустите Velmora снова.\n\n"
                          L"Среда выполнения, установленная для другой учётной записи, этой учётной записи "
                          L"недоступна.",
                      true);
  } catch (...) {
    // Out of memory for the text: the start fails all the same, with its report.
  }
}

std::string runtime_version_of(ICoreWebView2Environment& environment) {
  CoTaskString version;
  if (FAILED(environment.get_BrowserVersionString(version.put()))) return {};
  return to_utf8(version.str());
}

void show_old_runtime_dialog(std::string_view found) noexcept {
  try {
    const std::wstring have = found.empty() ? std::wstring(L"неизвестна") : to_wide(found);
    show_error_dialog(
        L"Среда выполнения Microsoft Edge WebView2 устарела.",
        L"Velmora нужна WebView2 Runtime версии " + to_wide(minimum_runtime_version) +
            L" или новее, а на этом компьютере найдена версия " + have +
            L". Со старой версией программа не может удержать страницу в своих ограничениях, поэтому не "
            L"запускается.\n\n"
            L"Обычно WebView2 Runtime обновляется сама (Evergreen). Чтобы обновить её сейчас, скачайте её на " +
            download_link() +
            L", установите и запустите Velmora снова. Если версия не меняется, её мог закрепить администратор "
            L"компьютера: обратитесь к нему.",
        true);
  } catch (...) {
    // Out of memory for the text: the start fails all the same, with its report.
  }
}

}  // namespace velmora::shell::win32
