// Domain to ASCII: the URL Standard's conversion of an international domain
// name to its ASCII form through UTS #46.
//
// Two layers: domain_to_ascii (idna.cpp, the same on every platform) does the
// URL Standard's own steps around the conversion: the all-ASCII fast path,
// the empty result and the forbidden domain code points. uts46_to_ascii is the
// platform part that only runs UTS #46 ToASCII; idna_icu.cpp implements it
// with the ICU library (Linux), idna_win.cpp with the ICU that Windows ships.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::url {

// https://url.spec.whatwg.org/#concept-domain-to-ascii
// The URL Standard's "domain to ASCII". `domain` is valid UTF-8 (already
// percent-decoded). Returns the ASCII domain, or nothing on failure.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain,
                                                         bool be_strict);

// https://www.unicode.org/reports/tr46/#ToASCII
// UTS #46 ToASCII with the options the URL Standard names: CheckHyphens=false,
// CheckBidi=true, CheckJoiners=true, UseSTD3ASCIIRules=be_strict,
// Transitional_Processing=false, VerifyDnsLength=be_strict,
// IgnoreInvalidPunycode=false. Returns nothing when UTS #46 reports an error
// (or when the conversion is not available at all, which fails closed).
[[nodiscard]] std::optional<std::string> uts46_to_ascii(std::string_view domain,
                                                        bool be_strict);

}  // namespace velmora::url
