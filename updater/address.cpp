/*
 * Turns a parsed URL into the text to download from, and compares that URL with a second reading
 * of the same text. Both steps report a refusal as an error string instead of throwing it, so a
 * fetch has to wait until both have succeeded.
 */
#include "updater/address.hpp"

namespace velmora::update {

namespace {

constexpr std::uint16_t https_port = 443;

std::string host_and_port(std::string_view scheme, std::string_view host, std::uint16_t port) {
  return std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(port);
}

}  // namespace

std::expected<std::string, std::string> request_address(const url::Url& address) {
  if (address.scheme != "https") return std::unexpected("the address is not https");
  if (address.host_kind != url::HostKind::domain) return std::unexpected("the address does not name a domain");
  if (!address.username.empty() || address.password) return std::unexpected("the address carries credentials");
  // Presence decides, not length, so a fragment that is present but empty is refused as well.
  if (address.fragment) return std::unexpected("the address carries a fragment (#" + *address.fragment + ")");
  return address.href();
}

std::expected<void, std::string> check_cracked(const url::Url& address, const CrackedAddress& cracked) {
  // An absent port stands for the default, so no port in the URL matches a cracked 443.
  const std::uint16_t port = address.port.value_or(https_port);
  if (cracked.https && cracked.host == address.host && cracked.port == port && !cracked.has_user_info) return {};
  return std::unexpected("WinHTTP reads " + std::string(cracked.has_user_info ? "user info and " : "") +
                         host_and_port(cracked.https ? "https" : "not https", cracked.host, cracked.port) +
                         ", the URL parser " + host_and_port(address.scheme, address.host, port));
}

}  // namespace velmora::update
