#include "wpt_data.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::test {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_surrogate_escape(const std::string& s, std::size_t i, char lo, char hi) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return false;
  const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
  const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 3])));
  return a == 'd' && b >= lo && b <= hi;
}

// Replaces \uD800-\uDFFF escapes that are not part of a pair by \uFFFD.
std::string replace_lone_surrogates(std::string text) {
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      ++i;  // an escaped backslash, not an escape
      continue;
    }
    if (is_surrogate_escape(text, i, '8', 'b')) {
      if (is_surrogate_escape(text, i + 6, 'c', 'f')) {
        i += 11;
      } else {
        text.replace(i, 6, "\\uFFFD");
        i += 5;
      }
    } else if (is_surrogate_escape(text, i, 'c', 'f')) {
      text.replace(i, 6, "\\uFFFD");
      i += 5;
    }
  }
  return text;
}

}  // namespace

nlohmann::json load_wpt_json(const std::string& name) {
  return nlohmann::json::parse(
      replace_lone_surrogates(read_file(std::filesystem::path(VELMORA_WPT_URL_DIR) / name)));
}

int count_wpt_entries(const std::string& name) {
  // A key is a quote, `input`, a quote and then a colon after blanks; inside a
  // string value its quotes would be escaped, so no value can look like one.
  const std::string text = read_file(std::filesystem::path(VELMORA_WPT_URL_DIR) / name);
  const std::string key = "\"input\"";
  int count = 0;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
    const auto next = text.find_first_not_of(" \t\r\n", at + key.size());
    if (next != std::string::npos && text[next] == ':') ++count;
  }
  return count;
}

std::set<std::pair<std::string, std::string>> load_skip_list() {
  const auto list = nlohmann::json::parse(read_file(VELMORA_URL_SKIP_LIST));
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& entry : list.at("entries")) {
    if (entry.at("reason").get<std::string>().empty()) {
      throw std::runtime_error("skip list entry without a reason");
    }
    out.emplace(entry.at("file").get<std::string>(), entry.at("input").get<std::string>());
  }
  return out;
}

}  // namespace velmora::test
