// libFuzzer target for the URL parser and is_app_url.
//
// Under ASan and UBSan any crash, overflow or undefined behaviour is a finding
// by itself. On top of that it checks what the rest of the client relies on:
//  - serialising a parsed URL and parsing the result again gives the same
//    href and the same record (a URL that changes when it is re-read could
//    pass the origin check in one form and be loaded in another);
//  - is_app_url answers yes exactly when the href starts with
//    "https://" APP_HOST "/", which is what the origin test means on the
//    serialised form, and gives the same answer for the re-parsed record.
//
// Input layout: the bytes up to the first 0xFF are the URL text, the bytes
// after it the base URL text. 0xFF never occurs in UTF-8, so the seeds made
// from the conformance data split exactly where their base begins.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "policy/origin.hpp"
#include "url/url.hpp"
#include "velmora/config.hpp"

namespace {

constexpr char BASE_SEPARATOR = '\xFF';

[[noreturn]] void finding(std::string_view what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "url_fuzz: %.*s\n  input:  \"%.*s\"\n  detail: %.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(input.size()), input.data(), static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

bool looks_like_app_href(std::string_view href) {
  constexpr std::string_view scheme = "https://";
  return href.starts_with(scheme) && href.substr(scheme.size()).starts_with(velmora::APP_HOST) &&
         href.substr(scheme.size() + velmora::APP_HOST.size()).starts_with('/');
}

void check(std::string_view input, const velmora::url::Url* base) {
  auto first = velmora::url::parse(input, base);
  if (!first) return;

  std::string href = first->href();
  auto second = velmora::url::parse(href);
  if (!second) finding("the href of a parsed URL does not parse", input, href);
  std::string again = second->href();
  if (again != href) finding("re-parsing the href changes it", input, href + " -> " + again);
  if (*second != *first) finding("re-parsing the href changes the record", input, href);

  bool app = velmora::policy::is_app_url(*first);
  if (app != looks_like_app_href(href)) {
    finding(app ? "is_app_url accepts a URL outside the application origin"
                : "is_app_url rejects a URL of the application origin",
            input, href);
  }
  if (velmora::policy::is_app_url(*second) != app) finding("is_app_url changes on re-parsing", input, href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The whole input as one URL, separator byte included: bytes that are not
  // UTF-8 must be handled too.
  check(bytes, nullptr);

  auto cut = bytes.find(BASE_SEPARATOR);
  if (cut == std::string_view::npos) return 0;
  std::string_view input = bytes.substr(0, cut);
  std::string_view base_text = bytes.substr(cut + 1);
  check(base_text, nullptr);
  if (auto base = velmora::url::parse(base_text)) check(input, &*base);
  return 0;
}
