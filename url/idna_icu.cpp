// UTS #46 through ICU (Linux build).
#include <unicode/uidna.h>

#include <climits>

#include "url/idna.hpp"

namespace velmora::url {

namespace {

// One ICU converter per option set, opened on first use and kept for the
// life of the process; ICU's UTS #46 objects are immutable and thread-safe.
class Converter {
 public:
  explicit Converter(bool be_strict) {
    UErrorCode status = U_ZERO_ERROR;
    std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                            UIDNA_NONTRANSITIONAL_TO_ASCII;
    if (be_strict) options |= UIDNA_USE_STD3_RULES;
    idna_ = uidna_openUTS46(options, &status);
    if (U_FAILURE(status)) idna_ = nullptr;
  }
  ~Converter() {
    if (idna_ != nullptr) uidna_close(idna_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  [[nodiscard]] const UIDNA* get() const noexcept { return idna_; }

 private:
  UIDNA* idna_ = nullptr;
};

// CheckHyphens=false: the hyphen errors are not errors. VerifyDnsLength is
// be_strict: without it, empty and over-long labels and names are fine.
constexpr std::uint32_t ignored_errors(bool be_strict) noexcept {
  std::uint32_t ignored =
      UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (!be_strict) {
    ignored |= UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  }
  return ignored;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  static const Converter lenient(false);
  static const Converter strict(true);
  const UIDNA* idna = be_strict ? strict.get() : lenient.get();
  if (idna == nullptr || domain.size() > INT_MAX / 4) return std::nullopt;

  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
        static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    if ((info.errors & ~ignored_errors(be_strict)) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace velmora::url
