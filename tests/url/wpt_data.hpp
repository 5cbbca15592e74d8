// Loading the web-platform-tests URL data and the list of entries skipped
// because they need a newer Unicode than the system's ICU.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace velmora::test {

// Reads a JSON file of the test data. The files are written for JavaScript,
// whose strings may hold lone surrogates; the URL API sees those as U+FFFD,
// so they are read as U+FFFD here too.
[[nodiscard]] nlohmann::json load_wpt_json(const std::string& name);

// The number of entries in a file of the test data, counted in its text (the
// "input" keys) apart from the JSON reading above, so that a reading or a loop
// that loses entries is caught.
[[nodiscard]] int count_wpt_entries(const std::string& name);

// (file name, input) pairs of the skip list; every entry must give a reason.
[[nodiscard]] std::set<std::pair<std::string, std::string>> load_skip_list();

}  // namespace velmora::test
