/* A library named like a system one (winhttp.dll, wintrust.dll,
   crypt32.dll) that the update test puts beside velmora-update.exe, as
   another local user could: once loaded, it leaves the file
   "planted-library-loaded" beside itself. It exports nothing, so a program
   that imports from the library of that name does not even start. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 32];
  const DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  wchar_t* name = path + n;
  while (name > path && name[-1] != L'\\') --name;
  lstrcpyW(name, L"planted-library-loaded");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
