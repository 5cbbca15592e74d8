// The inputs of the URL conformance data (urltestdata.json), each with its
// base URL, read so the benchmark can feed the same texts to every parser.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::bench {

struct UrlCase {
  std::string input;
  std::optional<std::string> base;
};

// Reads every test object's "input" and "base" in file order; comment strings
// between the objects are skipped. Lone surrogates in \u escapes become
// U+FFFD, as they do when a page hands such a string to the URL API.
[[nodiscard]] std::expected<std::vector<UrlCase>, std::string> read_url_cases(
    const std::filesystem::path& file);

}  // namespace velmora::bench
