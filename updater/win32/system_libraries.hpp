// The system libraries velmora-update.exe uses that are not KnownDLLs
// (winhttp, wintrust, crypt32). It runs from a folder in the user's
// profile, and the loader looks for a statically imported library that is
// not a KnownDLL in the program's own folder first: a DLL put there would
// run as the user at every start. So the program imports only KnownDLLs
// (tests/windows/check_updater_pe.py holds it to that), restricts its
// search path to System32 before anything else, and loads these few from
// System32 by name with LoadLibraryExW.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
#include <winhttp.h>

#include <expected>
#include <string>
#include <utility>

namespace velmora::update::win32 {

// From now on this process loads libraries (its own and the system's
// on its behalf) from System32 only. False when Windows refused.
[[nodiscard]] bool restrict_library_search() noexcept;

struct WinHttpApi {
  decltype(&::WinHttpCrackUrl) crack_url = nullptr;
  decltype(&::WinHttpOpen) open = nullptr;
  decltype(&::WinHttpCloseHandle) close_handle = nullptr;
  decltype(&::WinHttpSetTimeouts) set_timeouts = nullptr;
  decltype(&::WinHttpConnect) connect = nullptr;
  decltype(&::WinHttpOpenRequest) open_request = nullptr;
  decltype(&::WinHttpSetOption) set_option = nullptr;
  decltype(&::WinHttpSendRequest) send_request = nullptr;
  decltype(&::WinHttpReceiveResponse) receive_response = nullptr;
  decltype(&::WinHttpQueryHeaders) query_headers = nullptr;
  decltype(&::WinHttpReadData) read_data = nullptr;
};

struct TrustApi {
  decltype(&::WinVerifyTrust) verify_trust = nullptr;
  decltype(&::WTHelperProvDataFromStateData) provider_data = nullptr;
  decltype(&::WTHelperGetProvSignerFromChain) signer_from_chain = nullptr;
  decltype(&::CryptEncodeObject) encode_object = nullptr;  // crypt32
};

// One library loaded from System32, freed with its owner.
class SystemLibrary {
 public:
  SystemLibrary() = default;
  explicit SystemLibrary(HMODULE module) noexcept : module_(module) {}
  SystemLibrary(SystemLibrary&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
  SystemLibrary& operator=(SystemLibrary&& other) noexcept {
    std::swap(module_, other.module_);
    return *this;
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;
  ~SystemLibrary() {
    if (module_) FreeLibrary(module_);
  }
  [[nodiscard]] HMODULE get() const noexcept { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// The three libraries and every function the updater calls in them; a
// library or a function that is missing is an error naming it.
class SystemLibraries {
 public:
  [[nodiscard]] static std::expected<SystemLibraries, std::string> load();
  [[nodiscard]] const WinHttpApi& winhttp() const noexcept { return winhttp_; }
  [[nodiscard]] const TrustApi& trust() const noexcept { return trust_; }

 private:
  SystemLibrary winhttp_library_, wintrust_library_, crypt32_library_;
  WinHttpApi winhttp_;
  TrustApi trust_;
};

}  // namespace velmora::update::win32
