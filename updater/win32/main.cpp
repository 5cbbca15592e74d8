// velmora-update.exe: the Start-menu shortcut's target. It starts the client
// at once and then, in the background and at most once a day, asks the
// vendor's signed feed for a newer version; a verified installer runs
// silently once the client has closed. It never asks for elevation and
// shows the user two things only: a notice while a new version installs, and
// after three failed attempts where to download it by hand.
//
//   velmora-update.exe [ARGS...]  start velmora.exe ARGS..., then check
//   velmora-update.exe --check    check and install without starting it
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_target.hpp"
#include "shell/win32/text.hpp"
#include "system_libraries.hpp"
#include "update_settings.hpp"
#include "updater/feed.hpp"
#include "updater/policy.hpp"
#include "updater/state.hpp"
#include "url/url.hpp"
#include "velmora/config.hpp"

namespace velmora::update {
namespace {

constexpr wchar_t uninstall_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";
constexpr wchar_t notice_title[] = L"Обновление Velmora";

// The shell's conversions, compiled in alone (text.cpp needs nothing else).
std::wstring widen(std::string_view text) { return shell::win32::to_wide(text); }
std::string narrow(std::wstring_view text) { return shell::win32::to_utf8(text); }

bool same_path(std::wstring a, std::wstring b) {
  while (!a.empty() && (a.back() == L'\\' || a.back() == L'/')) a.pop_back();
  while (!b.empty() && (b.back() == L'\\' || b.back() == L'/')) b.pop_back();
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;
struct InternetCloser {
  decltype(&::WinHttpCloseHandle) close = nullptr;
  void operator()(HINTERNET h) const noexcept {
    if (h) close(h);
  }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// The last run's account, for support and for the tests: a few lines in the
// update folder, written anew each run.
class Log {
 public:
  void open(const std::wstring& path) { file_ = _wfopen(path.c_str(), L"wb"); }
  ~Log() {
    if (file_) fclose(file_);
  }
  void line(std::string_view text) {
    if (!file_) return;
    fwrite(text.data(), 1, text.size(), file_);
    fputc('\n', file_);
    fflush(file_);
  }

 private:
  FILE* file_ = nullptr;
};

std::optional<std::wstring> read_string(HKEY root, const wchar_t* key, const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer);
}

// The administrators' switch (policy.hpp), machine-wide first: what turns
// updates off, for the log, or nothing when they stay on. A value that
// cannot be read counts as one that turns them off.
std::optional<std::string> policy_turning_updates_off() {
  for (const auto& [root, root_name] : {std::pair{HKEY_LOCAL_MACHINE, "HKLM"}, std::pair{HKEY_CURRENT_USER, "HKCU"}}) {
    std::uint8_t data[64];
    DWORD type = 0, size = sizeof data;
    const LSTATUS status =
        RegGetValueW(root, policy_key, policy_value_name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) continue;
    const std::string where = std::string(root_name) + "\\Software\\Policies\\Velmora";
    if (status != ERROR_SUCCESS) return "UpdatesDisabled in " + where + " cannot be read (error " + std::to_string(status) + ")";
    if (judge_policy(PolicyValue{type, std::span<const std::uint8_t>(data, size)}) == UpdatePolicy::disabled) {
      return "UpdatesDisabled in " + where + ", registry type " + std::to_string(type);
    }
  }
  return std::nullopt;
}

std::wstring module_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring local_app_data() {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

std::vector<std::string_view> split(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const std::size_t semi = list.find(';');
    if (semi != 0) out.push_back(list.substr(0, semi));
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return out;
}

// ---- HTTPS -----------------------------------------------------------------

enum class FetchFault { unreachable, failed, too_large };
struct FetchError {
  FetchFault fault;
  std::string detail;
};

std::string win32_error(DWORD code) { return "error " + std::to_string(code); }

// GET over https with WinHTTP's own certificate checks, no redirects (the
// address the feed names is the one used), at most max_bytes bytes handed
// to sink. WinHTTP is given the parser's serialisation of the address and
// must read the same host from it (http_target.hpp). A server that cannot
// be reached is told apart from one that answers wrongly: only the latter
// is a failed attempt.
std::expected<void, FetchError> fetch(const win32::WinHttpApi& http, std::string_view text, std::uint64_t max_bytes,
                                      const std::function<bool(const char*, std::size_t)>& sink) {
  const std::string address(text);
  const auto parsed = url::parse(address);
  if (!parsed) return std::unexpected(FetchError{FetchFault::failed, "not an address: " + address});
  const auto target = win32::http_target(*parsed, http);
  if (!target) return std::unexpected(FetchError{FetchFault::failed, target.error()});

  const InternetCloser closer{http.close_handle};
  const std::wstring agent = L"Velmora-Update/" + widen(APP_VERSION);
  Internet session(http.open(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0),
                   closer);
  if (!session) {
    session.reset(http.open(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session) return std::unexpected(FetchError{FetchFault::unreachable, "WinHttpOpen " + win32_error(GetLastError())});
  http.set_timeouts(session.get(), 30'000, 30'000, 30'000, 60'000);
  Internet connection(http.connect(session.get(), target->host.c_str(), target->port, 0), closer);
  if (!connection) return std::unexpected(FetchError{FetchFault::unreachable, "WinHttpConnect " + win32_error(GetLastError())});
  Internet request(http.open_request(connection.get(), L"GET", target->object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH),
                   closer);
  if (!request) return std::unexpected(FetchError{FetchFault::failed, "WinHttpOpenRequest " + win32_error(GetLastError())});
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  http.set_option(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  if (!http.send_request(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !http.receive_response(request.get(), nullptr)) {
    const DWORD code = GetLastError();
    // A certificate the system does not trust is no mere outage.
    const bool unreachable = code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED ||
                             code == ERROR_WINHTTP_TIMEOUT || code == ERROR_WINHTTP_CONNECTION_ERROR;
    return std::unexpected(FetchError{unreachable ? FetchFault::unreachable : FetchFault::failed,
                                      "request to " + std::string(address) + ": " + win32_error(code)});
  }
  DWORD status = 0, size = sizeof status;
  http.query_headers(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  if (status != 200) {
    return std::unexpected(FetchError{FetchFault::failed, std::string(address) + " answered " + std::to_string(status)});
  }
  std::uint64_t total = 0;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    DWORD got = 0;
    if (!http.read_data(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      return std::unexpected(FetchError{FetchFault::failed, "reading " + std::string(address) + ": " + win32_error(GetLastError())});
    }
    if (got == 0) return {};
    total += got;
    if (total > max_bytes) {
      return std::unexpected(FetchError{FetchFault::too_large, std::string(address) + " is larger than " + std::to_string(max_bytes) + " bytes"});
    }
    if (!sink(buffer.data(), got)) return std::unexpected(FetchError{FetchFault::failed, "could not store the download"});
  }
}

// ---- the installer ---------------------------------------------------------

// Opens the downloaded installer so that nobody can change it until it has
// run, and checks that it is what the feed promised.
std::expected<Handle, std::string> open_verified(const std::wstring& path, const Feed& feed) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::unexpected("cannot open " + narrow(path));
  Sha256 hash;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> buffer(64 * 1024);
  DWORD got = 0;
  while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
    hash.update(std::span<const std::uint8_t>(buffer.data(), got));
    size += got;
  }
  if (auto ok = check_installer(feed, size, hash.finish()); !ok) {
    return std::unexpected(std::string(describe(ok.error().reason)) + " (" + ok.error().detail + ")");
  }
  return file;
}

// When this build signs its installers: a valid Authenticode signature, and
// a signer whose public key is one of the pinned ones (a trusted chain alone
// would let any code-signing certificate through).
std::expected<void, std::string> check_signer(const win32::TrustApi& api, const std::wstring& path) {
  const auto pins = split(settings::signer_keys);
  if (pins.empty()) return {};
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG trust = api.verify_trust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::expected<void, std::string> result = std::unexpected("the signature does not verify (" + std::to_string(trust) + ")");
  if (trust == ERROR_SUCCESS) {
    result = std::unexpected("the signer is not a pinned one");
    CRYPT_PROVIDER_DATA* provider = api.provider_data(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? api.signer_from_chain(provider, 0, FALSE, 0) : nullptr;
    if (signer && signer->csCertChain > 0 && signer->pasCertChain[0].pCert) {
      CERT_PUBLIC_KEY_INFO* key = &signer->pasCertChain[0].pCert->pCertInfo->SubjectPublicKeyInfo;
      DWORD size = 0;
      if (api.encode_object(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, nullptr, &size)) {
        std::string der(size, '\0');
        if (api.encode_object(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, reinterpret_cast<BYTE*>(der.data()), &size)) {
          der.resize(size);
          const std::string digest = to_hex(sha256(der));
          for (const std::string_view pin : pins) {
            if (CompareStringOrdinal(widen(pin).c_str(), -1, widen(digest).c_str(), -1, TRUE) == CSTR_EQUAL) result = {};
          }
          if (!result) result = std::unexpected("the signer's key " + digest + " is not a pinned one");
        }
      }
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  api.verify_trust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return result;
}

// Every velmora.exe running from this folder, whoever started it.
std::vector<Handle> running_clients(const std::wstring& client) {
  std::vector<Handle> found;
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, L"velmora.exe", -1, TRUE) != CSTR_EQUAL) continue;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(image));
    if (QueryFullProcessImageNameW(process.get(), 0, image, &size) && same_path(image, client)) {
      found.push_back(std::move(process));
    }
  }
  return found;
}

void wait_for_clients(const std::wstring& client) {
  for (auto clients = running_clients(client); !clients.empty(); clients = running_clients(client)) {
    for (const Handle& process : clients) WaitForSingleObject(process.get(), INFINITE);
  }
}

// The short notice while the installer runs: a small window that needs no
// answer and closes itself.
HWND show_notice(const std::string& version) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"VelmoraUpdateNotice";
  RegisterClassW(&window_class);
  const int width = 420, height = 120;
  HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, window_class.lpszClassName, notice_title,
                                WS_POPUP | WS_CAPTION | WS_VISIBLE, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                                window_class.hInstance, nullptr);
  if (!window) return nullptr;
  const std::wstring text = L"Устанавливается новая версия Velmora (" + widen(version) +
                            L"). Это займёт несколько секунд.";
  RECT client{};
  GetClientRect(window, &client);
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, 12, 16,
                               client.right - 24, client.bottom - 24, window, nullptr, window_class.hInstance, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  UpdateWindow(window);
  return window;
}

// Runs the installer silently and waits, keeping the notice painted.
std::expected<void, std::string> run_installer(const std::wstring& path, const std::string& version) {
  std::wstring command = L"\"" + path + L"\" /S";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcess, not ShellExecute: an installer that wanted elevation would
  // fail here rather than ask.
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return std::unexpected("the installer did not start: " + win32_error(GetLastError()));
  }
  Handle process(info.hProcess);
  CloseHandle(info.hThread);
  HWND notice = show_notice(version);
  while (MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  if (notice) DestroyWindow(notice);
  DWORD status = 1;
  GetExitCodeProcess(info.hProcess, &status);
  if (status != 0) return std::unexpected("the installer ended with status " + std::to_string(status));
  return {};
}

// ---- one run ---------------------------------------------------------------

// Whether SetDefaultDllDirectories took, done before anything else.
bool library_search_restricted = false;

// How long the client waited for this program, for the log: the check must
// cost the client's start nothing.
std::int64_t client_started_after_ms = -1;
std::int64_t client_started_in_main_ms = -1;  // of that, after this program's own code began

std::int64_t milliseconds_since_start() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (std::int64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  return (ticks(now) - ticks(created)) / 10'000;
}


class Updater {
 public:
  Updater(std::wstring folder, std::wstring data) : folder_(std::move(folder)), data_(std::move(data)) {}

  void run() {
    CreateDirectoryW(data_.c_str(), nullptr);
    log_.open(data_ + L"\\update.log");
    if (client_started_after_ms >= 0) {
      log_.line("client started " + std::to_string(client_started_after_ms) + " ms after this program (" +
                std::to_string(client_started_in_main_ms) + " ms in its own code)");
    }
    if (!library_search_restricted) return log_.line("libraries could not be restricted to System32: no update");
    if (const auto off = policy_turning_updates_off()) return log_.line("updates are turned off by policy: " + *off);
    // Only the user's own installation, never a per-machine one (which its
    // administrators update) nor a copy elsewhere.
    const auto location = read_string(HKEY_CURRENT_USER, uninstall_key, L"InstallLocation");
    if (!location || !same_path(*location, folder_)) {
      return log_.line("not the per-user installation: " + narrow(folder_) + " is not this user's Velmora");
    }
    const auto installed = read_string(HKEY_CURRENT_USER, uninstall_key, L"DisplayVersion");
    installed_ = installed ? narrow(*installed) : std::string(APP_VERSION);
    for (const std::string_view hex : split(settings::public_keys)) {
      if (auto key = from_hex<32>(hex)) keys_.push_back(*key);
    }
    if (keys_.empty()) return log_.line("this build has no update keys: it never updates");

    state_path_ = data_ + L"\\state";
    state_ = parse_state(read_file(state_path_));
    const std::int64_t now = std::time(nullptr);
    if (!check_due(state_, now)) return log_.line("checked less than a day ago");
    state_.last_check = now;
    save_state();

    auto libraries = win32::SystemLibraries::load();
    if (!libraries) return log_.line("no update: " + libraries.error());
    libraries_ = &*libraries;
    const auto outcome = attempt(now);
    if (outcome) {
      state_.failures = 0;
    } else if (outcome.error().counts) {
      log_.line("failed: " + outcome.error().detail);
      if (++state_.failures >= failures_before_notice) {
        save_state();
        tell_to_download_by_hand();
        state_.failures = 0;
      }
    } else {
      log_.line("not counted: " + outcome.error().detail);
    }
    save_state();
  }

 private:
  struct Failure {
    std::string detail;
    bool counts = true;  // an unreachable server is no failed attempt
  };

  std::expected<void, Failure> attempt(std::int64_t now) {
    std::string bytes;
    if (auto ok = fetch(libraries_->winhttp(), settings::feed_url, max_feed_bytes + 1, [&](const char* p, std::size_t n) {
          bytes.append(p, n);
          return true;
        });
        !ok) {
      return std::unexpected(Failure{"the feed: " + ok.error().detail, ok.error().fault != FetchFault::unreachable});
    }
    const FeedCheck check{keys_, settings::feed_url, state_.highest_serial, now, installed_};
    auto feed = evaluate_feed(bytes, check);
    if (!feed) {
      if (feed.error().reason == Reason::nothing_newer) {
        state_.highest_serial = feed.error().serial;
        log_.line("up to date: " + feed.error().detail);
        return {};
      }
      return std::unexpected(Failure{"feed refused: " + std::string(describe(feed.error().reason)) + " " + feed.error().detail});
    }
    log_.line("feed " + std::to_string(feed->serial) + " offers " + feed->version_text);

    const std::wstring installer = data_ + L"\\velmora-" + widen(feed->version_text) + L"-x64.exe";
    auto file = open_verified(installer, *feed);
    if (!file) {
      if (auto ok = download(*feed, installer); !ok) return std::unexpected(Failure{ok.error()});
      file = open_verified(installer, *feed);
      if (!file) {
        DeleteFileW(installer.c_str());
        return std::unexpected(Failure{"installer refused: " + file.error()});
      }
    }
    if (auto ok = check_signer(libraries_->trust(), installer); !ok) {
      file->reset();
      DeleteFileW(installer.c_str());
      return std::unexpected(Failure{"installer refused: " + ok.error()});
    }
    log_.line("installer verified; waiting for Velmora to close");
    wait_for_clients(folder_ + L"\\velmora.exe");
    // The wait may have lasted days: the feed's promise and the
    // administrators' word are taken again as they stand now.
    std::optional<std::string> stale;
    if (const auto off = policy_turning_updates_off()) {
      stale = "updates were turned off by policy while Velmora was open: " + *off;
    } else if (std::time(nullptr) >= feed->expires) {
      stale = "the feed expired while Velmora was open (at " + std::to_string(feed->expires) + ")";
    }
    if (stale) {
      file->reset();
      DeleteFileW(installer.c_str());
      return std::unexpected(Failure{"not installed: " + *stale, false});
    }
    log_.line("installing " + feed->version_text);
    const auto installed = run_installer(installer, feed->version_text);
    file->reset();
    if (!installed) return std::unexpected(Failure{installed.error()});
    DeleteFileW(installer.c_str());
    state_.highest_serial = feed->serial;
    log_.line("installed " + feed->version_text);
    return {};
  }

  std::expected<void, std::string> download(const Feed& feed, const std::wstring& installer) {
    const std::wstring part = installer + L".part";
    Handle out(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE) return std::unexpected("cannot write " + narrow(part));
    // One byte more than promised is enough to know the size differs.
    auto ok = fetch(libraries_->winhttp(), feed.installer_url, feed.size + 1, [&](const char* p, std::size_t n) {
      DWORD written = 0;
      return WriteFile(out.get(), p, static_cast<DWORD>(n), &written, nullptr) && written == n;
    });
    out.reset();
    if (!ok) {
      DeleteFileW(part.c_str());
      if (ok.error().fault == FetchFault::too_large) {
        return std::unexpected("installer refused: " + std::string(describe(Reason::size_differs)));
      }
      return std::unexpected("the installer: " + ok.error().detail);
    }
    if (!MoveFileExW(part.c_str(), installer.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return std::unexpected("cannot keep the download: " + win32_error(GetLastError()));
    }
    return {};
  }

  void tell_to_download_by_hand() {
    log_.line("telling the user to download it by hand");
    const std::wstring text = L"Не удалось автоматически обновить Velmora: три попытки подряд закончились ошибкой.\n\n"
                              L"Скачайте новую версию вручную со страницы:\n" + widen(settings::download_page);
    MessageBoxW(nullptr, text.c_str(), notice_title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }

  static std::string read_file(const std::wstring& path) {
    std::string text;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return text;
    char buffer[1024];
    DWORD got = 0;
    while (text.size() < 4096 && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
  }

  // Written beside and moved over, so a crash never leaves half a state.
  void save_state() {
    const std::wstring temporary = state_path_ + L".new";
    const std::string text = format_state(state_);
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const bool ok = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    file.reset();
    if (ok) MoveFileExW(temporary.c_str(), state_path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  std::wstring folder_, data_, state_path_;
  const win32::SystemLibraries* libraries_ = nullptr;
  std::vector<PublicKey> keys_;
  std::string installed_;
  State state_;
  Log log_;
};

// The command line after the program's own name, passed on unchanged.
std::wstring arguments_after_program() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {}
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

int run() {
  library_search_restricted = win32::restrict_library_search();
  LARGE_INTEGER entered;
  QueryPerformanceCounter(&entered);
  const std::wstring folder = module_folder();
  const std::wstring client = folder + L"\\velmora.exe";
  const std::wstring arguments = arguments_after_program();
  // Left by the installation that replaced this program while it ran.
  DeleteFileW((folder + L"\\velmora-update.exe.old").c_str());
  if (arguments != L"--check") {
    // The client first, before anything else is read: the check must not
    // delay it.
    std::wstring command = L"\"" + client + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(client.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info)) {
      MessageBoxW(nullptr, L"Не удалось запустить Velmora. Установите Velmora заново.", L"Velmora", MB_OK | MB_ICONERROR);
      return 1;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    client_started_after_ms = milliseconds_since_start();
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    client_started_in_main_ms = (now.QuadPart - entered.QuadPart) * 1000 / frequency.QuadPart;
  }
  // One updater at a time for the user; a second start only starts the client.
  Handle mutex(CreateMutexW(nullptr, TRUE, (L"Local\\" + widen(APP_IDENTIFIER) + L".update").c_str()));
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  // A background program: it yields to the client.
  SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS);
  const std::wstring data = local_app_data();
  if (data.empty()) return 0;
  Updater(folder, data + L"\\" + widen(APP_IDENTIFIER) + L".update").run();
  return 0;
}

}  // namespace
}  // namespace velmora::update

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return velmora::update::run(); }
