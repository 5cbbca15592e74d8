// UTS #46 through the ICU that Windows ships (icu.dll, Windows 10 1903 and
// later). It is loaded at run time from the system folder only; where it is
// missing every conversion fails, so a non-ASCII or punycode domain is
// refused rather than guessed at. No ICU headers exist for this toolchain:
// the few declarations needed are ICU's stable C API, written out below.
#include <windows.h>

#include <climits>
#include <cstdint>

#include "url/idna.hpp"

namespace velmora::url {

namespace {

// ICU's stable C API (uidna.h, utypes.h), as the system library exports it.
struct UIDNA;
using UErrorCode = int;
constexpr UErrorCode u_zero_error = 0;
constexpr UErrorCode u_buffer_overflow_error = 15;
constexpr bool u_failure(UErrorCode code) noexcept { return code > u_zero_error; }

struct UIDNAInfo {
  std::int16_t size;
  std::int8_t is_transitional_different;
  std::int8_t reserved_b3;
  std::uint32_t errors;
  std::int32_t reserved_i2;
  std::int32_t reserved_i3;
};

static_assert(sizeof(UIDNAInfo) == 16, "ICU's UIDNAInfo layout");

constexpr std::uint32_t use_std3_rules = 0x2;
constexpr std::uint32_t check_bidi = 0x4;
constexpr std::uint32_t check_contextj = 0x8;
constexpr std::uint32_t nontransitional_to_ascii = 0x10;

constexpr std::uint32_t error_empty_label = 0x1;
constexpr std::uint32_t error_label_too_long = 0x2;
constexpr std::uint32_t error_domain_name_too_long = 0x4;
constexpr std::uint32_t error_leading_hyphen = 0x8;
constexpr std::uint32_t error_trailing_hyphen = 0x10;
constexpr std::uint32_t error_hyphen_3_4 = 0x20;

using OpenFn = UIDNA* (*)(std::uint32_t options, UErrorCode* status);
using CloseFn = void (*)(UIDNA* idna);
using NameToAsciiFn = std::int32_t (*)(const UIDNA* idna, const char* name, std::int32_t length, char* dest,
                                       std::int32_t capacity, UIDNAInfo* info, UErrorCode* status);

template <class F>
F lookup(HMODULE module, const char* name) noexcept {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The system ICU and its two converters, loaded on first use and kept for
// the life of the process (the objects are immutable and thread-safe).
class SystemIcu {
 public:
  SystemIcu() {
    module_ = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module_ == nullptr) return;
    const auto open = lookup<OpenFn>(module_, "uidna_openUTS46");
    close_ = lookup<CloseFn>(module_, "uidna_close");
    to_ascii_ = lookup<NameToAsciiFn>(module_, "uidna_nameToASCII_UTF8");
    if (open == nullptr || close_ == nullptr || to_ascii_ == nullptr) {
      to_ascii_ = nullptr;
      return;
    }
    const std::uint32_t options = check_bidi | check_contextj | nontransitional_to_ascii;
    UErrorCode status = u_zero_error;
    lenient_ = open(options, &status);
    if (u_failure(status)) lenient_ = nullptr;
    status = u_zero_error;
    strict_ = open(options | use_std3_rules, &status);
    if (u_failure(status)) strict_ = nullptr;
  }
  ~SystemIcu() {
    if (lenient_ != nullptr) close_(lenient_);
    if (strict_ != nullptr) close_(strict_);
    // The library stays loaded: other converters may still be closing.
  }
  SystemIcu(const SystemIcu&) = delete;
  SystemIcu& operator=(const SystemIcu&) = delete;

  [[nodiscard]] const UIDNA* converter(bool be_strict) const noexcept { return be_strict ? strict_ : lenient_; }
  [[nodiscard]] NameToAsciiFn to_ascii() const noexcept { return to_ascii_; }

 private:
  HMODULE module_ = nullptr;
  CloseFn close_ = nullptr;
  NameToAsciiFn to_ascii_ = nullptr;
  UIDNA* lenient_ = nullptr;
  UIDNA* strict_ = nullptr;
};

// CheckHyphens=false: the hyphen errors are not errors. VerifyDnsLength is
// be_strict: without it, empty and over-long labels and names are fine.
constexpr std::uint32_t ignored_errors(bool be_strict) noexcept {
  std::uint32_t ignored = error_leading_hyphen | error_trailing_hyphen | error_hyphen_3_4;
  if (!be_strict) ignored |= error_empty_label | error_label_too_long | error_domain_name_too_long;
  return ignored;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  static const SystemIcu icu;
  const UIDNA* idna = icu.converter(be_strict);
  const NameToAsciiFn to_ascii = icu.to_ascii();
  if (idna == nullptr || to_ascii == nullptr || domain.size() > INT_MAX / 4) return std::nullopt;

  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info{};
    info.size = sizeof info;
    UErrorCode status = u_zero_error;
    const std::int32_t length = to_ascii(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                         static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == u_buffer_overflow_error && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (u_failure(status)) return std::nullopt;
    if ((info.errors & ~ignored_errors(be_strict)) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace velmora::url
