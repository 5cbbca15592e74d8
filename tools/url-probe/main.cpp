// url-probe: parses URLs the way the client does, one JSON object per line.
//
//   in:  {"input": "...", "base": "..." | null}      ("base" may be left out)
//   out: {"href", "protocol", "username", "password", "host", "hostname",
//         "port", "pathname", "search", "hash", "is_app_url"}
//        or {"failure": true} when the input (or the base) is not a URL,
//        or {"error": "..."} when the line is not such an object.
//
// Scripts and fuzzers drive it, so this interface stays as it is.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "policy/origin.hpp"
#include "url/js_api.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::ordered_json;
namespace url = velmora::url;

ordered_json error(std::string message) {
  ordered_json out;
  out["error"] = std::move(message);
  return out;
}

ordered_json probe(const std::string& line) {
  const auto request = ordered_json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) return error("not valid JSON");
  if (!request.is_object()) return error("not a JSON object");
  const auto input = request.find("input");
  if (input == request.end() || !input->is_string()) return error("\"input\" must be a string");
  const auto base_text = request.find("base");
  if (base_text != request.end() && !base_text->is_string() && !base_text->is_null()) {
    return error("\"base\" must be a string or null");
  }

  std::optional<url::Url> base;
  if (base_text != request.end() && base_text->is_string()) {
    auto parsed = url::parse(base_text->get_ref<const std::string&>());
    if (!parsed) return ordered_json{{"failure", true}};
    base = std::move(*parsed);
  }
  const auto parsed =
      url::parse(input->get_ref<const std::string&>(), base ? &*base : nullptr);
  if (!parsed) return ordered_json{{"failure", true}};

  const url::Url& u = *parsed;
  ordered_json out;
  out["href"] = u.href();
  out["protocol"] = url::js::protocol(u);
  out["username"] = url::js::username(u);
  out["password"] = url::js::password(u);
  out["host"] = url::js::host(u);
  out["hostname"] = url::js::hostname(u);
  out["port"] = url::js::port(u);
  out["pathname"] = url::js::pathname(u);
  out["search"] = url::js::search(u);
  out["hash"] = url::js::hash(u);
  out["is_app_url"] = velmora::policy::is_app_url(u);
  return out;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // Output is always valid UTF-8: the parser's forms are ASCII or repaired
    // UTF-8, and a bad byte in an error message would be replaced.
    std::cout << probe(line).dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n'
              << std::flush;
  }
  return 0;
}
