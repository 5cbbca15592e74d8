// The engine runtime's version text, as the oldest runtime the program
// starts on is checked against it.
#include <gtest/gtest.h>

#include <optional>

#include "shell/rules/engine_version.hpp"

namespace velmora::shell {
namespace {

TEST(EngineVersion, ComparedNumberByNumber) {
  struct Case {
    const char* found;
    std::optional<bool> at_least;  // against 131.0.2903.40
  };
  const Case cases[] = {
      {"131.0.2903.40", true},
      {"131.0.2903.41", true},
      {"131.0.2904.0", true},
      {"132.0.2957.11 beta", true},
      {"1000.0.0.0", true},
      {"131.0.2903.39", false},
      {"131.0.2849.80", false},
      {"130.0.9999.99", false},
      {"86.0.622.38", false},  // fewer digits, not fewer characters
      {"131.0.2903.4", false},
      {"", std::nullopt},
      {"131.0.2903", std::nullopt},
      {"131.0.2903.40.1", std::nullopt},
      {"131.0.2903.40 ", std::nullopt},
      {"131.0.x.40", std::nullopt},
      {"-131.0.2903.40", std::nullopt},
      {"99999999999.0.0.0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(engine_version_at_least(c.found, "131.0.2903.40"), c.at_least);
  }
  EXPECT_EQ(parse_engine_version("131.0.2903.40 dev"), (EngineVersion{131, 0, 2903, 40}));
}

}  // namespace
}  // namespace velmora::shell
