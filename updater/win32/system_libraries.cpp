/*
 * Fills two tables of typed function pointers from three libraries loaded at run time.
 * SystemLibraries::load first takes ownership of the module handles, then runs one Resolver per
 * library, which writes looked-up addresses into the fields of WinHttpApi and TrustApi. Nothing is
 * handed out unless every lookup succeeded. restrict_library_search changes a process-wide
 * setting, while load passes the System32 flag with its own calls.
 */
#include "system_libraries.hpp"

#include <tuple>
#include <utility>

namespace velmora::update::win32 {

bool restrict_library_search() noexcept { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE; }

namespace {

// Resolves functions of one library, keeping the first one missing.
class Resolver {
 public:
  Resolver(HMODULE module, const char* library, std::string& missing) : module_(module), library_(library), missing_(missing) {}

  template <class Function>
  void operator()(const char* name, Function& out) {
    // Through void (*)(), the one function type GCC lets every other be cast from.
    out = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    // A name the library does not export leaves its field null and resolving goes on; load looks
    // at the shared string once at the end.
    if (!out && missing_.empty()) missing_ = std::string(library_) + " has no " + name;
  }

 private:
  HMODULE module_;
  const char* library_;
  std::string& missing_;
};

std::expected<SystemLibrary, std::string> load_from_system32(const wchar_t* name, const char* narrow_name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return std::unexpected("cannot load " + std::string(narrow_name) + " from System32: error " +
                                      std::to_string(GetLastError()));
  return SystemLibrary(module);
}

}  // namespace

std::expected<SystemLibraries, std::string> SystemLibraries::load() {
  SystemLibraries out;
  for (auto [library, wide, narrow] : {std::tuple{&out.winhttp_library_, L"winhttp.dll", "winhttp.dll"},
                                       std::tuple{&out.wintrust_library_, L"wintrust.dll", "wintrust.dll"},
                                       std::tuple{&out.crypt32_library_, L"crypt32.dll", "crypt32.dll"}}) {
    // A failure returns at once, and destroying out frees the libraries that earlier rounds
    // loaded.
    auto loaded = load_from_system32(wide, narrow);
    if (!loaded) return std::unexpected(loaded.error());
    *library = std::move(*loaded);
  }
  // Shared by the three resolvers, so a gap in winhttp.dll hides later ones in wintrust.dll or
  // crypt32.dll.
  std::string missing;
  Resolver http(out.winhttp_library_.get(), "winhttp.dll", missing);
  WinHttpApi& h = out.winhttp_;
  http("WinHttpCrackUrl", h.crack_url);
  http("WinHttpOpen", h.open);
  http("WinHttpCloseHandle", h.close_handle);
  http("WinHttpSetTimeouts", h.set_timeouts);
  http("WinHttpConnect", h.connect);
  http("WinHttpOpenRequest", h.open_request);
  http("WinHttpSetOption", h.set_option);
  http("WinHttpSendRequest", h.send_request);
  http("WinHttpReceiveResponse", h.receive_response);
  http("WinHttpQueryHeaders", h.query_headers);
  http("WinHttpReadData", h.read_data);
  Resolver trust(out.wintrust_library_.get(), "wintrust.dll", missing);
  trust("WinVerifyTrust", out.trust_.verify_trust);
  trust("WTHelperProvDataFromStateData", out.trust_.provider_data);
  trust("WTHelperGetProvSignerFromChain", out.trust_.signer_from_chain);
  Resolver crypt(out.crypt32_library_.get(), "crypt32.dll", missing);
  crypt("CryptEncodeObject", out.trust_.encode_object);
  if (!missing.empty()) return std::unexpected(missing);
  // The handles move out together with the tables. A pointer copied from a table must not outlive
  // the object holding the handles, whose destructor frees the modules.
  return out;
}

}  // namespace velmora::update::win32
