#include "shell/win32/profile.hpp"

#include <windows.h>
#include <shlobj.h>

#include "shell/rules/profile_folder.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {

Result<std::wstring> profile_folder(std::string_view identifier) {
  if (auto checked = check_profile_folder_name(identifier); !checked) return std::unexpected(checked.error());
  wchar_t* local = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local);
  if (FAILED(hr)) {
    CoTaskMemFree(local);
    return std::unexpected(error_from("could not find the local application data folder", hr,
                                      "Не удалось найти папку локальных данных приложений пользователя."));
  }
  std::wstring folder = std::wstring(local) + L"\\" + to_wide(identifier);
  CoTaskMemFree(local);
  return folder;
}

}  // namespace velmora::shell::win32
