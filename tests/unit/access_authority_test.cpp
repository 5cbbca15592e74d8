/*
 * Checks which window may call which command, first with empty tables and then with an allowed and
 * a denied table that overlap.
 */
#include <gtest/gtest.h>

#include "shell/app_context.hpp"

namespace velmora::shell {
namespace {

TEST(AccessAuthority, WithEmptyTablesRefusesEveryCommandFromEveryWindow) {
  const AccessAuthority authority(AccessTables{}, false);
  for (const char* window : {"main", "", "*"}) {
    // With no rules, a "*" given as the window or the command gets no special treatment.
    for (const char* command : {"anything", "", "*", "plugin:event|listen"}) {
      EXPECT_FALSE(authority.allows(window, command)) << window << " " << command;
    }
  }
  EXPECT_FALSE(AccessAuthority{}.allows("main", "anything"));
}

TEST(AccessAuthority, AllowsOnlyWhatTheAllowedTableNamesAndTheDeniedOneDoesNot) {
  AccessTables tables;
  tables.allowed_commands = {{"open", {"main"}}, {"close", {"*"}}, {"save", {"*"}}};
  // "save" is allowed to every window but denied to "other", so main passes and other fails:
  // denial wins.
  tables.denied_commands = {{"save", {"other"}}};
  const AccessAuthority authority(tables, false);

  EXPECT_TRUE(authority.allows("main", "open"));
  EXPECT_FALSE(authority.allows("other", "open"));
  EXPECT_TRUE(authority.allows("other", "close"));
  EXPECT_TRUE(authority.allows("main", "save"));
  EXPECT_FALSE(authority.allows("other", "save"));
  // Command names are compared with case.
  EXPECT_FALSE(authority.allows("main", "Open"));
}

}  // namespace
}  // namespace velmora::shell
