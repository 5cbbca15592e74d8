#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "updater/address.hpp"
#include "updater/feed.hpp"
#include "updater/policy.hpp"
#include "updater/sha256.hpp"
#include "updater/state.hpp"
#include "url/url.hpp"

namespace velmora::update {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> hex(std::string_view text) {
  auto bytes = from_hex<N>(text);
  if (!bytes) throw std::invalid_argument(std::string(text));
  return *bytes;
}

std::string bytes_of(std::string_view hex_text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex_text.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex_text.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// RFC 8032, section 7.1: TEST 1, 2, 3 and SHA(abc).
struct Vector {
  std::string_view name, public_key, message, signature;
};
void PrintTo(const Vector& v, std::ostream* out) { *out << v.name; }

class Rfc8032 : public ::testing::TestWithParam<Vector> {};

TEST_P(Rfc8032, VerifiesAndRefusesAnyChange) {
  const Vector& v = GetParam();
  const PublicKey key = hex<32>(v.public_key);
  const std::string message = bytes_of(v.message);
  auto signature = hex<64>(v.signature);
  EXPECT_TRUE(verify_ed25519(signature, message, key));

  // One flipped bit anywhere in the signature or the message, or another key.
  for (std::size_t bit = 0; bit < 512; bit += 37) {
    auto altered = signature;
    altered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(verify_ed25519(altered, message, key)) << "signature bit " << bit;
  }
  if (!message.empty()) {
    std::string altered = message;
    altered.back() ^= 1;
    EXPECT_FALSE(verify_ed25519(signature, altered, key));
  }
  EXPECT_FALSE(verify_ed25519(signature, message + '\0', key));
  PublicKey other = key;
  other[0] ^= 1;
  EXPECT_FALSE(verify_ed25519(signature, message, other));
}

INSTANTIATE_TEST_SUITE_P(
    Section71, Rfc8032,
    ::testing::Values(
        Vector{"TEST1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
               "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        Vector{"TEST2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
               "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        Vector{"TEST3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
               "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
        Vector{"SHAabc", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
               "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
               "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"}),
    [](const auto& info) { return std::string(info.param.name); });

// FIPS 180-4 examples (and the empty message), whole and fed in pieces
// split at every position, so the buffering across blocks is covered.
TEST(Sha256, MatchesTheStandardsExamples) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [message, digest] : cases) {
    EXPECT_EQ(to_hex(sha256(message)), digest) << message.size() << " bytes";
    if (message.size() > 200) continue;
    for (std::size_t split = 0; split <= message.size(); ++split) {
      Sha256 hash;
      hash.update(std::string_view(message).substr(0, split));
      hash.update(std::string_view(message).substr(split));
      EXPECT_EQ(to_hex(hash.finish()), digest) << "split at " << split;
    }
  }
}

// A key pair made afresh, signing as the vendor's publishing script does.
class TestKey {
 public:
  TestKey() {
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                     EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) {
      throw std::runtime_error("no Ed25519 key");
    }
    key_.reset(key);
    std::size_t size = public_.size();
    EVP_PKEY_get_raw_public_key(key, public_.data(), &size);
  }
  [[nodiscard]] const PublicKey& public_key() const { return public_; }
  [[nodiscard]] std::string sign(std::string_view body) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Signature signature{};
    std::size_t size = signature.size();
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size, reinterpret_cast<const unsigned char*>(body.data()),
                       body.size()) != 1) {
      throw std::runtime_error("signing failed");
    }
    return std::string(body) + "signature=" + to_hex(signature) + "\n";
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
  PublicKey public_{};
};

constexpr std::int64_t now = 1'800'000'000;
constexpr std::string_view feed_url = "https://download.velmora.ru/windows/update.txt";

Feed good_feed() {
  Feed feed;
  feed.serial = 7;
  feed.expires = now + 7 * 86400;
  feed.version_text = "0.1.1";
  feed.version = *shell::parse_semver("0.1.1");
  feed.installer_url = "https://download.velmora.ru/windows/velmora-0.1.1-x64.exe";
  feed.size = 3;
  feed.sha256 = sha256("exe");
  return feed;
}

struct Keys {
  TestKey in_use, spare, stranger;
  std::vector<PublicKey> built_in() const { return {in_use.public_key(), spare.public_key()}; }
};
const Keys& keys() {
  static const Keys k;
  return k;
}

FeedCheck check_with(const std::vector<PublicKey>& built_in) {
  return FeedCheck{built_in, feed_url, 5, now, "0.1.0"};
}

TEST(Feed, ASignedFreshNewerFeedIsAcceptedWithEitherBuiltInKey) {
  const auto built_in = keys().built_in();
  for (const TestKey* key : {&keys().in_use, &keys().spare}) {
    const auto feed = evaluate_feed(key->sign(feed_body(good_feed())), check_with(built_in));
    ASSERT_TRUE(feed) << feed.error().detail;
    EXPECT_EQ(feed->serial, 7u);
    EXPECT_EQ(feed->version_text, "0.1.1");
    EXPECT_EQ(feed->installer_url, "https://download.velmora.ru/windows/velmora-0.1.1-x64.exe");
    EXPECT_EQ(feed->size, 3u);
    EXPECT_TRUE(check_installer(*feed, 3, sha256("exe")));
  }
}

// One row per way a feed is refused: a change to the fields (signed
// properly), to the signed bytes, or to what it is checked against.
struct FeedCase {
  std::string_view name;
  Reason reason;
  std::function<void(Feed&)> edit_feed = [](Feed&) {};
  std::function<std::string(std::string)> edit_bytes = [](std::string s) { return s; };
  std::function<void(FeedCheck&)> edit_check = [](FeedCheck&) {};
  bool re_sign = false;  // sign the edited bytes again (shape faults under a valid signature)
  const TestKey* signer = nullptr;
};
void PrintTo(const FeedCase& c, std::ostream* out) { *out << c.name; }

class FeedRefused : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedRefused, WithItsReason) {
  const FeedCase& c = GetParam();
  const TestKey& signer = c.signer ? *c.signer : keys().in_use;
  Feed feed = good_feed();
  c.edit_feed(feed);
  std::string bytes;
  if (c.re_sign) {
    bytes = signer.sign(c.edit_bytes(feed_body(feed)));
  } else {
    bytes = c.edit_bytes(signer.sign(feed_body(feed)));
  }
  const auto built_in = keys().built_in();
  FeedCheck check = check_with(built_in);
  c.edit_check(check);
  const auto result = evaluate_feed(bytes, check);
  ASSERT_FALSE(result) << "accepted";
  EXPECT_EQ(result.error().reason, c.reason) << describe(result.error().reason) << ": " << result.error().detail;
}

std::string replace(std::string s, std::string_view from, std::string_view to) {
  const auto at = s.find(from);
  if (at == std::string::npos) throw std::invalid_argument(std::string(from));
  return s.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FeedRefused,
    ::testing::Values(
        FeedCase{.name = "signed_by_another_key", .reason = Reason::bad_signature, .signer = &keys().stranger},
        FeedCase{.name = "field_changed_after_signing", .reason = Reason::bad_signature,
                 .edit_bytes = [](std::string s) { return replace(s, "version=0.1.1", "version=0.1.2"); }},
        FeedCase{.name = "signature_altered", .reason = Reason::bad_signature,
                 .edit_bytes = [](std::string s) {
                   const auto at = s.find("signature=") + 12;
                   s[at] = s[at] == '0' ? '1' : '0';
                   return s;
                 }},
        FeedCase{.name = "no_built_in_keys", .reason = Reason::bad_signature,
                 .edit_check = [](FeedCheck& c) { c.keys = {}; }},
        FeedCase{.name = "line_added_after_signature", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return s + "size=4\n"; }},
        FeedCase{.name = "no_final_newline", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return s.substr(0, s.size() - 1); }},
        FeedCase{.name = "crlf_line_ends", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "\nsize=", "\r\nsize="); }, .re_sign = true},
        FeedCase{.name = "signature_upper_case", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) {
                   for (auto i = s.find("signature=") + 10; i + 1 < s.size(); ++i) s[i] = static_cast<char>(std::toupper(s[i]));
                   return s;
                 }},
        FeedCase{.name = "empty", .reason = Reason::malformed, .edit_bytes = [](std::string) { return std::string(); }},
        FeedCase{.name = "too_large", .reason = Reason::too_large,
                 .edit_bytes = [](std::string s) { return std::string(max_feed_bytes + 1 - s.size(), '\n') + s; }},
        FeedCase{.name = "wrong_first_line", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "feed 1\n", "feed 2\n"); }, .re_sign = true},
        FeedCase{.name = "field_twice", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return s + "serial=8\n"; }, .re_sign = true},
        FeedCase{.name = "unknown_field", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return s + "channel=beta\n"; }, .re_sign = true},
        FeedCase{.name = "field_missing", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "size=3\n", ""); }, .re_sign = true},
        FeedCase{.name = "serial_zero", .reason = Reason::malformed, .edit_feed = [](Feed& f) { f.serial = 0; },
                 .edit_check = [](FeedCheck& c) { c.highest_serial = 0; }},
        FeedCase{.name = "serial_signed", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "serial=7", "serial=+7"); }, .re_sign = true},
        FeedCase{.name = "serial_leading_zero", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "serial=7", "serial=07"); }, .re_sign = true},
        FeedCase{.name = "serial_overflows", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return replace(s, "serial=7", "serial=18446744073709551616"); },
                 .re_sign = true},
        FeedCase{.name = "version_not_semver", .reason = Reason::malformed,
                 .edit_feed = [](Feed& f) { f.version_text = "0.1.1.0"; }},
        FeedCase{.name = "value_with_space", .reason = Reason::malformed,
                 .edit_feed = [](Feed& f) { f.installer_url += " x"; }},
        FeedCase{.name = "size_zero", .reason = Reason::malformed, .edit_feed = [](Feed& f) { f.size = 0; }},
        FeedCase{.name = "size_beyond_bound", .reason = Reason::malformed,
                 .edit_feed = [](Feed& f) { f.size = max_installer_bytes + 1; }},
        FeedCase{.name = "sha256_short", .reason = Reason::malformed,
                 .edit_bytes = [](std::string s) { return s.erase(s.find("sha256=") + 7, 2); },
                 .re_sign = true},
        FeedCase{.name = "installer_over_http", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "http://download.velmora.ru/windows/velmora-0.1.1-x64.exe"; }},
        FeedCase{.name = "installer_on_another_host", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://velmora.example/velmora-0.1.1-x64.exe"; }},
        FeedCase{.name = "installer_on_a_look_alike_host", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru.example/v.exe"; }},
        FeedCase{.name = "installer_on_another_port", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru:8443/v.exe"; }},
        FeedCase{.name = "installer_with_credentials", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://user@download.velmora.ru/v.exe"; }},
        FeedCase{.name = "installer_address_unparsable", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://[::1/v.exe"; }},
        // Addresses on the feed's host that Wine's WinHTTP read as ones on evil.example.
        FeedCase{.name = "installer_address_fragment_at", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru#@evil.example/x.exe"; }},
        FeedCase{.name = "installer_address_query_at", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru?@evil.example/x.exe"; }},
        FeedCase{.name = "installer_address_backslash_at", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru\\@evil.example/x.exe"; }},
        FeedCase{.name = "installer_address_not_serialised", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://download.velmora.ru/a/../v.exe"; }},
        FeedCase{.name = "installer_at_an_ip_address", .reason = Reason::not_vendor_host,
                 .edit_feed = [](Feed& f) { f.installer_url = "https://192.0.2.1/v.exe"; },
                 .edit_check = [](FeedCheck& c) { c.feed_url = "https://192.0.2.1/update.txt"; }},
        FeedCase{.name = "serial_replayed", .reason = Reason::replayed_serial,
                 .edit_check = [](FeedCheck& c) { c.highest_serial = 7; }},
        FeedCase{.name = "serial_older", .reason = Reason::replayed_serial,
                 .edit_check = [](FeedCheck& c) { c.highest_serial = 9; }},
        FeedCase{.name = "expired", .reason = Reason::expired, .edit_feed = [](Feed& f) { f.expires = now; }},
        FeedCase{.name = "same_version", .reason = Reason::nothing_newer,
                 .edit_check = [](FeedCheck& c) { c.installed_version = "0.1.1"; }},
        FeedCase{.name = "older_version", .reason = Reason::nothing_newer,
                 .edit_check = [](FeedCheck& c) { c.installed_version = "0.2.0"; }},
        FeedCase{.name = "pre_release_of_the_installed", .reason = Reason::nothing_newer,
                 .edit_feed = [](Feed& f) { f.version_text = "0.1.0-rc.1"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Feed, NothingNewerStillNamesTheSerialToRecord) {
  const auto built_in = keys().built_in();
  FeedCheck check = check_with(built_in);
  check.installed_version = "0.1.1";
  const auto result = evaluate_feed(keys().in_use.sign(feed_body(good_feed())), check);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().serial, 7u);
}

TEST(Installer, IsRefusedWhenItsSizeOrDigestDiffer) {
  const Feed feed = good_feed();
  EXPECT_TRUE(check_installer(feed, 3, sha256("exe")));
  const struct {
    std::uint64_t size;
    std::string_view content;
    Reason reason;
  } cases[] = {{4, "exe!", Reason::size_differs}, {2, "ex", Reason::size_differs}, {3, "EXE", Reason::hash_differs}};
  for (const auto& c : cases) {
    const auto result = check_installer(feed, c.size, sha256(c.content));
    ASSERT_FALSE(result) << c.content;
    EXPECT_EQ(result.error().reason, c.reason) << c.content;
  }
}

TEST(State, RoundTripsAndReadsDamageAsFresh) {
  const State state{42, 1'800'000'000, 2};
  EXPECT_EQ(parse_state(format_state(state)), state);
  for (const std::string_view damaged : {"highest_serial=x\n", "garbage", "failures=-1\n", "last_check=\n"}) {
    EXPECT_EQ(parse_state(damaged), State{}) << damaged;
  }
  EXPECT_EQ(parse_state(""), State{});
}

TEST(State, AChecksIsDueOnceADayOrWhenTheClockWentBack) {
  const State checked{1, now, 0};
  EXPECT_TRUE(check_due(State{}, now));
  EXPECT_FALSE(check_due(checked, now));
  EXPECT_FALSE(check_due(checked, now + seconds_between_checks - 1));
  EXPECT_TRUE(check_due(checked, now + seconds_between_checks));
  EXPECT_TRUE(check_due(checked, now - 1));
}

// WinHttpCrackUrl as Wine's reads an address: the authority runs from
// "://" to the first "/" ("?", "#" and "\" do not end it), user info to
// an "@" in it, the host to a ":".
CrackedAddress crack_as_wine(std::string_view text) {
  CrackedAddress out;
  const auto colon_slashes = text.find("://");
  out.https = text.substr(0, colon_slashes) == "https";
  std::string_view authority = text.substr(colon_slashes + 3);
  authority = authority.substr(0, authority.find('/'));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    out.has_user_info = at > 0;
    authority.remove_prefix(at + 1);
  }
  const auto colon = authority.find(':');
  out.host = std::string(authority.substr(0, colon));
  out.port = colon == std::string_view::npos ? 443 : static_cast<std::uint16_t>(std::stoi(std::string(authority.substr(colon + 1))));
  return out;
}

// An installer's address: what WinHTTP is given (the parser's
// serialisation, on which Wine's cracker and the parser agree), or a
// refusal. Raw, Wine's cracker read the first three on evil.example (the
// feed refuses them before: they are not written as the parser writes).
struct AddressCase {
  std::string_view name, address;
  std::string_view request;  // empty: refused
};
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class Address : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Address, GoesToTheParsersHostOrIsRefused) {
  const AddressCase& c = GetParam();
  const auto parsed = url::parse(c.address);
  ASSERT_TRUE(parsed) << c.address;
  auto result = request_address(*parsed);
  if (result) {
    if (auto agreed = check_cracked(*parsed, crack_as_wine(*result)); !agreed) result = std::unexpected(agreed.error());
  }
  if (c.request.empty()) {
    ASSERT_FALSE(result) << "went to " << *result;
    EXPECT_FALSE(result.error().empty());
  } else {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, c.request);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Address,
    ::testing::Values(
        AddressCase{"fragment_at", "https://download.velmora.ru#@evil.example/x.exe", ""},
        AddressCase{"query_at", "https://download.velmora.ru?@evil.example/x.exe",
                    "https://download.velmora.ru/?@evil.example/x.exe"},
        AddressCase{"backslash_at", "https://download.velmora.ru\\@evil.example/x.exe",
                    "https://download.velmora.ru/@evil.example/x.exe"},
        AddressCase{"plain", "https://download.velmora.ru/windows/velmora-0.1.1-x64.exe",
                    "https://download.velmora.ru/windows/velmora-0.1.1-x64.exe"},
        AddressCase{"with_a_query", "https://download.velmora.ru/v.exe?channel=stable",
                    "https://download.velmora.ru/v.exe?channel=stable"},
        // Raw, WinHTTP would read the host in capitals and the dot segment.
        AddressCase{"serialised", "HTTPS://Download.Velmora.RU:443/a/../v.exe", "https://download.velmora.ru/v.exe"},
        AddressCase{"another_port", "https://download.velmora.ru:8443/v.exe", "https://download.velmora.ru:8443/v.exe"},
        AddressCase{"http", "http://download.velmora.ru/v.exe", ""},
        AddressCase{"credentials", "https://user:secret@download.velmora.ru/v.exe", ""},
        AddressCase{"ip_address", "https://192.0.2.1/v.exe", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Address, AnyDisagreementOfTheCrackerIsRefused) {
  const auto parsed = url::parse("https://download.velmora.ru/v.exe");
  ASSERT_TRUE(parsed);
  const CrackedAddress agreeing{true, "download.velmora.ru", 443, false};
  EXPECT_TRUE(check_cracked(*parsed, agreeing));
  const std::pair<std::string_view, std::function<void(CrackedAddress&)>> disagreements[] = {
      {"host", [](CrackedAddress& c) { c.host = "evil.example"; }},
      {"host_case", [](CrackedAddress& c) { c.host = "Download.velmora.ru"; }},
      {"port", [](CrackedAddress& c) { c.port = 8443; }},
      {"scheme", [](CrackedAddress& c) { c.https = false; }},
      {"user_info", [](CrackedAddress& c) { c.has_user_info = true; }},
  };
  for (const auto& [name, edit] : disagreements) {
    CrackedAddress cracked = agreeing;
    edit(cracked);
    const auto result = check_cracked(*parsed, cracked);
    ASSERT_FALSE(result) << name;
    EXPECT_NE(result.error().find("download.velmora.ru:443"), std::string::npos) << result.error();
  }
}

// Only no value or a REG_DWORD 0 leaves updates on.
TEST(Policy, AnythingButAZeroDwordTurnsUpdatesOff) {
  const auto bytes = [](std::initializer_list<std::uint8_t> b) { return std::vector<std::uint8_t>(b); };
  constexpr std::uint32_t sz = 1, binary = 3, dword = 4, dword_big_endian = 5, multi_sz = 7, qword = 11;
  const struct {
    std::string_view name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    UpdatePolicy expected;
  } cases[] = {
      {"dword_0", dword, bytes({0, 0, 0, 0}), UpdatePolicy::allowed},
      {"dword_1", dword, bytes({1, 0, 0, 0}), UpdatePolicy::disabled},
      {"dword_high_byte", dword, bytes({0, 0, 0, 1}), UpdatePolicy::disabled},
      {"dword_short", dword, bytes({0, 0, 0}), UpdatePolicy::disabled},
      {"sz_1", sz, bytes({'1', 0, 0, 0}), UpdatePolicy::disabled},
      {"sz_0", sz, bytes({'0', 0, 0, 0}), UpdatePolicy::disabled},
      {"sz_empty", sz, bytes({0, 0}), UpdatePolicy::disabled},
      {"binary_zeros", binary, bytes({0, 0, 0, 0}), UpdatePolicy::disabled},
      {"big_endian_0", dword_big_endian, bytes({0, 0, 0, 0}), UpdatePolicy::disabled},
      {"multi_sz_0", multi_sz, bytes({'0', 0, 0, 0, 0, 0}), UpdatePolicy::disabled},
      {"qword_0", qword, bytes({0, 0, 0, 0, 0, 0, 0, 0}), UpdatePolicy::disabled},
  };
  EXPECT_EQ(judge_policy(std::nullopt), UpdatePolicy::allowed);
  for (const auto& c : cases) {
    EXPECT_EQ(judge_policy(PolicyValue{c.type, c.data}), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmora::update
