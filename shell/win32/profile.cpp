#include "shell/win32/profile.hpp"

#include <windows.h>
#include <shlobj.h>

#include "shell/rules/profile_folder.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {

Result<std::wstring> profile_folder(std::string_view identifier) {
  if (auto checked = check_profile_folder_name(identifier); !checked) return std::unexpected(checked.error());
  // The system allocates the path even when it fails.
  CoTaskString local;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, local.put());
  if (FAILED(hr)) {
    return std::unexpected(error_from("could not find the local application data folder", hr,
                                      "Не удалось найти папку локальных данных приложений пользователя."));
  }
  return local.str() + L"\\" + to_wide(identifier);
}

}  // namespace velmora::shell::win32
