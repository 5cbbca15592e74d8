// url-probe's line protocol: one JSON object in, one out; a bad line gets an
// error object and the probe carries on with the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Hands the lines to the probe through the shell, with its input and output redirected to files in
// a temporary directory, and reads one JSON value from each output line.
std::vector<json> run_probe(const std::vector<std::string>& lines) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("url-probe-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&lines)));
  std::filesystem::create_directories(dir);
  {
    // The inner scope closes the stream, so the input is flushed to the file before the probe
    // opens it.
    std::ofstream in(dir / "in");
    for (const auto& line : lines) in << line << '\n';
  }
  const std::string command = std::string("'") + VELMORA_URL_PROBE + "' < '" +
                              (dir / "in").string() + "' > '" + (dir / "out").string() + "'";
  // EXPECT rather than ASSERT, so the output is still read after a failed exit. Bad lines must
  // leave the exit status at 0.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<json> out;
  std::ifstream result(dir / "out");
  for (std::string line; std::getline(result, line);) out.push_back(json::parse(line));
  std::filesystem::remove_all(dir);
  return out;
}

TEST(UrlProbe, AnswersEachLineAndGoesOnAfterBadOnes) {
  const auto out = run_probe({
      R"({"input": "HTTPS://App.Velmora.RU:443/a/../b?q#f", "base": null})",
      R"(not json)",
      R"(["input"])",
      R"({"input": 42})",
      R"({"input": "x", "base": 1})",
      R"({"input": "https://exa mple/"})",
      R"({"input": "../c", "base": "http://h:8080/a/b"})",
      R"({"input": "x", "base": "not a base"})",
      R"({"input": "data:,x"})",
  });
  // Stops the test on a wrong count, since the indexes below would run past the end.
  ASSERT_EQ(out.size(), 9U);

  // Scheme and host are lowercased, 443 is dropped as the https default, and "/a/../b" shortens to
  // "/b".
  EXPECT_EQ(out[0], json::parse(R"({"href": "https://app.velmora.ru/b?q#f", "protocol": "https:",
      "username": "", "password": "", "host": "app.velmora.ru", "hostname": "app.velmora.ru",
      "port": "", "pathname": "/b", "search": "?q", "hash": "#f", "is_app_url": true})"));
  // Not JSON, an array, a numeric input and a numeric base: each answer holds the error text and
  // no other key.
  for (std::size_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(out[i].contains("error")) << out[i];
    EXPECT_TRUE(out[i]["error"].is_string());
    EXPECT_EQ(out[i].size(), 1U);
  }
  // The request is well formed but its host has a space, so this is a failure and not an error.
  EXPECT_EQ(out[5], json::parse(R"({"failure": true})"));
  // "../c" against "/a/b" drops "b", then "a", which leaves "/c". 8080 is not the http default, so
  // it stays.
  EXPECT_EQ(out[6], json::parse(R"({"href": "http://h:8080/c", "protocol": "http:",
      "username": "", "password": "", "host": "h:8080", "hostname": "h", "port": "8080",
      "pathname": "/c", "search": "", "hash": "", "is_app_url": false})"));
  EXPECT_EQ(out[7], json::parse(R"({"failure": true})"));
  EXPECT_EQ(out[8]["href"], "data:,x");
  EXPECT_EQ(out[8]["host"], "");
  EXPECT_EQ(out[8]["is_app_url"], false);
}

}  // namespace
