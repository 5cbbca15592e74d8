// Where a download is saved: the folder, the name and its number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/rules/download_destination.hpp"

namespace {

using velmora::shell::download_folder;
using velmora::shell::free_destination;
using velmora::shell::safe_download_name;

// A name is cut to its last part first, at either separator or at a control character, and only
// then loses its leading dots and spaces. The order matters: for "dir/.bashrc" the dot is not
// leading until "dir/" is gone. If nothing remains, as with "a/" or "...", the result is
// "download", so it is never empty in these cases.
TEST(DownloadName, KeepsOnlyAHarmlessLastPart) {
  const struct {
    // A std::string and not a C string, because one case carries a NUL inside its 13 bytes and a
    // plain literal would end at "evil".
    std::string suggested;
    std::string saved;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"Отчёт за март.xlsx", "Отчёт за март.xlsx"},
      // Files a shell or the desktop reads by themselves never appear.
      {".bash_login", "bash_login"},
      {"..profile", "profile"},
      {". .config", "config"},
      {" .hidden", "hidden"},
      // No folder of the name's survives, in either separator.
      {"../../etc/passwd", "passwd"},
      {"a/b/c.txt", "c.txt"},
      {"..\\..\\Users\\x\\start.bat", "start.bat"},
      {"dir/.bashrc", "bashrc"},
      {std::string("evil\0/.bashrc", 13), "bashrc"},
      {"line\nbreak.txt", "break.txt"},
      // Nothing left: a name of ours.
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"a/", "download"},
      {"...", "download"},
      // Inner dots stay: they are the extension.
      {"archive.tar.gz", "archive.tar.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
}

TEST(DownloadFolder, TheConfiguredOneUnlessItIsNoneOrTheHomeItself) {
  // The home is an argument, so the result does not depend on who runs the test. Paths equal to it
  // in meaning but not in spelling, such as "/home/user/.", must also count as the home.
  const std::filesystem::path home = "/home/user";
  const struct {
    std::string configured;
    std::filesystem::path folder;
  } cases[] = {
      {"/home/user/Загрузки", "/home/user/Загрузки"},
      {"/data/downloads/", "/data/downloads/"},
      {"", "/home/user/Downloads"},
      {"/home/user", "/home/user/Downloads"},   // a folder xdg-user-dirs disabled
      {"/home/user/", "/home/user/Downloads"},
      {"/home/user/.", "/home/user/Downloads"},
      {"relative/folder", "/home/user/Downloads"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_folder(c.configured, home), c.folder) << c.configured;
}

TEST(DownloadDestination, NumbersATakenNameBeforeItsExtension) {
  std::set<std::filesystem::path> taken;
  // Captures the set by reference, so each insert below is seen by the next call, and no disk is
  // touched.
  const auto is_taken = [&](const std::filesystem::path& p) { return taken.contains(p); };
  EXPECT_EQ(free_destination("/d", "data.csv", is_taken), "/d/data.csv");
  taken.insert("/d/data.csv");
  EXPECT_EQ(free_destination("/d", "data.csv", is_taken), "/d/data (1).csv");
  taken.insert("/d/data (1).csv");
  EXPECT_EQ(free_destination("/d", "data.csv", is_taken), "/d/data (2).csv");
  taken.insert("/d/README");
  EXPECT_EQ(free_destination("/d", "README", is_taken), "/d/README (1)");
}

// The plain name and then the numbers 1 to 9999 make 10000 questions. The last candidate is
// returned although it too was reported taken, so a caller cannot read the result as proof that
// the path is free.
TEST(DownloadDestination, GivesUpAfterTenThousandTakenNames) {
  int asked = 0;
  const auto path = free_destination("/d", "x.bin", [&](const std::filesystem::path&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(asked, 10000);
  EXPECT_EQ(path, "/d/x (9999).bin");
}

}  // namespace
