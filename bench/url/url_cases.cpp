/*
 * Reads the conformance file into memory and walks its JSON once, front to back, with a small
 * cursor that builds no tree. read_url_cases steps through the outer array, passes over comment
 * strings and hands each object to read_case, which keeps two members and skips the others. Both
 * move the same position through one JsonReader, so each step must leave it just past what it
 * consumed. The first error stops the read, and no cases are returned.
 */
#include "bench/url/url_cases.hpp"

#include <fstream>
#include <iterator>
#include <string_view>

namespace velmora::bench {
namespace {

// Just enough JSON to walk the conformance file: values are read or skipped
// whole, and any malformed byte ends the read with its offset.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // After a failed consume the offset is that of the offending byte, since white space has been
  // skipped; after a bad escape it is just past the byte read.
  [[nodiscard]] std::string error(std::string_view what) const {
    return std::string(what) + " at byte " + std::to_string(pos_);
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Returns a zero byte at the end of the text, which matches none of the characters the callers
  // ask for, so consume fails there without a bounds check of its own.
  [[nodiscard]] char peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  [[nodiscard]] bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  [[nodiscard]] bool consume_word(std::string_view word) {
    skip_space();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  [[nodiscard]] std::expected<std::string, std::string> string() {
    if (!consume('"')) return std::unexpected(error("expected a string"));
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the very last byte leaves nothing to decode and ends as an unterminated
      // string.
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::unexpected(unit.error());
          char32_t cp = *unit;
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            std::size_t save = pos_;
            pos_ += 2;
            auto low = hex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              pos_ = save;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default: return std::unexpected(error("bad escape"));
      }
    }
    return std::unexpected(error("unterminated string"));
  }

  // Skips one value of any kind.
  [[nodiscard]] std::expected<void, std::string> skip_value() {
    char c = peek();
    if (c == '"') {
      auto s = string();
      if (!s) return std::unexpected(s.error());
      return {};
    }
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++pos_;
      if (consume(close)) return {};
      do {
        if (c == '{') {
          auto key = string();
          if (!key) return std::unexpected(key.error());
          if (!consume(':')) return std::unexpected(error("expected ':'"));
        }
        if (auto v = skip_value(); !v) return v;
      } while (consume(','));
      if (!consume(close)) return std::unexpected(error("expected end of container"));
      return {};
    }
    if (consume_word("true") || consume_word("false") || consume_word("null")) return {};
    std::size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) return std::unexpected(error("unexpected character"));
    return {};
  }

  [[nodiscard]] bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

 private:
  [[nodiscard]] std::expected<char32_t, std::string> hex4() {
    // The position never passes the end of the text, so this subtraction cannot wrap round.
    if (text_.size() - pos_ < 4) return std::unexpected(error("short \\u escape"));
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<char32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<char32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<char32_t>(h - 'A' + 10);
      else return std::unexpected(error("bad \\u escape"));
    }
    return v;
  }

  // The lead byte gives the length and each later byte carries six bits: 0x1F600 becomes F0 9F 98
  // 80. Surrogates do not get here, because string() has replaced them.
  static void append_utf8(std::string& out, char32_t cp) {
    auto byte = [&out](char32_t b) { out += static_cast<char>(static_cast<unsigned char>(b)); };
    if (cp < 0x80) {
      byte(cp);
    } else if (cp < 0x800) {
      byte(0xC0 | (cp >> 6));
      byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      byte(0xE0 | (cp >> 12));
      byte(0x80 | ((cp >> 6) & 0x3F));
      byte(0x80 | (cp & 0x3F));
    } else {
      byte(0xF0 | (cp >> 18));
      byte(0x80 | ((cp >> 12) & 0x3F));
      byte(0x80 | ((cp >> 6) & 0x3F));
      byte(0x80 | (cp & 0x3F));
    }
  }

  // A view only: the text must outlive the reader, as the local string in read_url_cases does.
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::expected<UrlCase, std::string> read_case(JsonReader& json) {
  UrlCase out;
  // An input that is present but empty is accepted, so this flag, not the text, tells whether the
  // member was there.
  bool has_input = false;
  if (!json.consume('{')) return std::unexpected(json.error("expected an object"));
  if (json.consume('}')) return std::unexpected(json.error("test object without input"));
  do {
    auto key = json.string();
    if (!key) return std::unexpected(key.error());
    if (!json.consume(':')) return std::unexpected(json.error("expected ':'"));
    if (*key == "input") {
      auto v = json.string();
      if (!v) return std::unexpected(v.error());
      out.input = std::move(*v);
      // A base of another type, such as null, falls through to skip_value and leaves the case
      // without a base.
      has_input = true;
    } else if (*key == "base" && json.peek() == '"') {
      auto v = json.string();
      if (!v) return std::unexpected(v.error());
      out.base = std::move(*v);
    } else if (auto skipped = json.skip_value(); !skipped) {
      return std::unexpected(skipped.error());
    }
  } while (json.consume(','));
  if (!json.consume('}')) return std::unexpected(json.error("expected '}'"));
  if (!has_input) return std::unexpected(json.error("test object without input"));
  return out;
}

}  // namespace

std::expected<std::vector<UrlCase>, std::string> read_url_cases(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + file.string());
  // The extra parentheses make this a variable; without them the line would declare a function.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  JsonReader json(text);
  std::vector<UrlCase> cases;
  if (!json.consume('[')) return std::unexpected(json.error("expected '['"));
  if (!json.consume(']')) {
    do {
      if (json.peek() == '"') {
        if (auto comment = json.string(); !comment) return std::unexpected(comment.error());
        // In a do-while loop, continue jumps to the condition, so the comma after the comment is
        // still consumed.
        continue;
      }
      auto c = read_case(json);
      if (!c) return std::unexpected(c.error());
      cases.push_back(std::move(*c));
    } while (json.consume(','));
    if (!json.consume(']')) return std::unexpected(json.error("expected ']'"));
  }
  if (!json.at_end()) return std::unexpected(json.error("trailing text"));
  return cases;
}

}  // namespace velmora::bench
