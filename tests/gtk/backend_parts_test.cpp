// The GTK backend's pieces that need no display and no engine: accelerator
// keys, permission query names, download destinations, the main-frame
// bookkeeping that the navigation decisions on WebKitGTK 2.50 rest on, and
// the spell-checking languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/downloads.hpp"
#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/web_process/process_confinement.hpp"
#include "shell/gtk/menu_bar.hpp"
#include "shell/gtk/permissions.hpp"
#include "shell/gtk/recovery.hpp"
#include "shell/gtk/spelling.hpp"

namespace {

using velmora::shell::Accelerator;
using velmora::shell::PermissionKind;
namespace gtk = velmora::shell::gtk;

// An or of two GDK masks is a plain integer in C++ and does not convert back to GDK's enum, so the
// expected modifiers are held as a guint.
struct AcceleratorCase {
  Accelerator accelerator;
  guint keyval;
  guint modifiers;
};

TEST(GtkAccelerator, MapsTheShellsKeyNamesToGdk) {
  const AcceleratorCase cases[] = {
      {{0, "F5"}, GDK_KEY_F5, 0},
      {{0, "F24"}, GDK_KEY_F24, 0},
      // Letters are matched unshifted; Shift is a modifier of its own.
      {{Accelerator::control, "R"}, GDK_KEY_r, GDK_CONTROL_MASK},
      {{Accelerator::control | Accelerator::shift, "I"}, GDK_KEY_i, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {{Accelerator::alt, "4"}, GDK_KEY_4, GDK_MOD1_MASK},
      {{Accelerator::super, "Enter"}, GDK_KEY_Return, GDK_SUPER_MASK},
      {{0, "Escape"}, GDK_KEY_Escape, 0},
      {{0, "Space"}, GDK_KEY_space, 0},
      {{0, "Backspace"}, GDK_KEY_BackSpace, 0},
      {{0, "PageUp"}, GDK_KEY_Page_Up, 0},
      {{0, "PageDown"}, GDK_KEY_Page_Down, 0},
      {{0, "Right"}, GDK_KEY_Right, 0},
      {{Accelerator::control, "Plus"}, GDK_KEY_plus, GDK_CONTROL_MASK},
      {{Accelerator::control, "-"}, GDK_KEY_minus, GDK_CONTROL_MASK},
      {{0, "/"}, GDK_KEY_slash, 0},
      // The rest of the shell's key table: every key has a GDK key value.
      {{0, "Tab"}, GDK_KEY_Tab, 0},
      {{0, "Delete"}, GDK_KEY_Delete, 0},
      {{0, "Insert"}, GDK_KEY_Insert, 0},
      {{0, "Home"}, GDK_KEY_Home, 0},
      {{0, "End"}, GDK_KEY_End, 0},
      {{0, "Up"}, GDK_KEY_Up, 0},
      {{0, "Down"}, GDK_KEY_Down, 0},
      {{0, "Left"}, GDK_KEY_Left, 0},
      {{0, "F1"}, GDK_KEY_F1, 0},
      {{0, "Z"}, GDK_KEY_z, 0},
      {{0, "0"}, GDK_KEY_0, 0},
      {{0, "="}, GDK_KEY_equal, 0},
      {{0, ","}, GDK_KEY_comma, 0},
      {{0, "."}, GDK_KEY_period, 0},
      {{0, ";"}, GDK_KEY_semicolon, 0},
      {{0, "'"}, GDK_KEY_apostrophe, 0},
      {{0, "["}, GDK_KEY_bracketleft, 0},
      {{0, "]"}, GDK_KEY_bracketright, 0},
      {{0, "\\"}, GDK_KEY_backslash, 0},
      {{0, "`"}, GDK_KEY_grave, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accelerator.key);
    const auto mapped = gtk::to_gdk(c.accelerator);
    // The lines below dereference the result, so a missing mapping has to end the test here; the
    // rows after it are then not tried.
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->keyval, c.keyval);
    // The whole mask is compared, so a modifier too many fails just as a missing one does.
    EXPECT_EQ(static_cast<guint>(mapped->modifiers), c.modifiers);
  }
}

// A name outside the shell's table has no key: its item goes without the
// shortcut (menu.hpp).
TEST(GtkAccelerator, AKeyGdkDoesNotKnowGivesNone) {
  EXPECT_FALSE(gtk::to_gdk({0, "NoSuchKey"}).has_value());
  EXPECT_FALSE(gtk::to_gdk({0, ""}).has_value());
  // "F5" is accepted in the table above, so the lookup tells upper from lower case.
  EXPECT_FALSE(gtk::to_gdk({0, "f5"}).has_value()) << "only canonical names";
}

TEST(GtkPermissions, QueryNamesMapToKinds) {
  // A name without a kind of its own is no error: "midi", the empty name and the wrongly
  // capitalised "Camera" all give other. Two names may share a kind, as "push" and "notifications"
  // do.
  const std::pair<const char*, PermissionKind> cases[] = {
      {"geolocation", PermissionKind::location},     {"notifications", PermissionKind::notifications},
      {"push", PermissionKind::notifications},       {"camera", PermissionKind::camera},
      {"microphone", PermissionKind::microphone},    {"clipboard-read", PermissionKind::clipboard_read},
      {"storage-access", PermissionKind::storage_access}, {"midi", PermissionKind::other},
      {"display-capture", PermissionKind::screen_capture}, {"pointer-lock", PermissionKind::pointer_lock},
      {"", PermissionKind::other},                   {"Camera", PermissionKind::other},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(gtk::permission_kind(std::string_view(name)), kind);
  }
}

// The test points HOME at a fresh folder with no user-dirs configuration:
// the download folder is then ~/Downloads, never the home folder itself.
class GtkDownloadDestination : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture, which therefore share one folder and see each other's
  // files. GLib remembers the home and configuration folders it looked up first, so both variables
  // must be set before anything in the process asks for them.
  static void SetUpTestSuite() {
    gchar* dir = g_dir_make_tmp("velmora-downloads-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    // The path takes a copy of the string, so GLib's buffer can be freed at once. The assertion
    // above returns before a null pointer could get here.
    home_ = dir;
    g_free(dir);
    g_setenv("HOME", home_.c_str(), TRUE);
    // An inherited XDG_CONFIG_HOME would take precedence over HOME and could lead to the user's
    // own user-dirs configuration. The fixture never creates this folder.
    g_setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
  }
  // Takes the files the tests wrote along with it. The variables stay set, so tests that run later
  // in this process have a HOME that no longer exists.
  static void TearDownTestSuite() { std::filesystem::remove_all(home_); }
  // Only builds the path. The folder itself is made by the test that needs a taken name; the
  // others expect a proposal without creating it.
  static std::filesystem::path folder() { return home_ / "Downloads"; }
  static inline std::filesystem::path home_;
};

TEST_F(GtkDownloadDestination, ProposesTheSuggestedNameInTheDownloadFolder) {
  EXPECT_EQ(gtk::proposed_destination("report.pdf"), folder() / "report.pdf");
}

// Only the last component of the suggestion counts, so "../../etc/passwd" becomes "passwd". Where
// that leaves no usable name, as with "" and "..", the name is "download".
TEST_F(GtkDownloadDestination, KeepsTheFileInsideTheFolder) {
  EXPECT_EQ(gtk::proposed_destination("../../etc/passwd"), folder() / "passwd");
  EXPECT_EQ(gtk::proposed_destination("a/b/c.txt"), folder() / "c.txt");
  EXPECT_EQ(gtk::proposed_destination(""), folder() / "download");
  EXPECT_EQ(gtk::proposed_destination(".."), folder() / "download");
}

TEST_F(GtkDownloadDestination, AHiddenNameIsSavedVisible) {
  EXPECT_EQ(gtk::proposed_destination(".bash_login"), folder() / "bash_login");
}

TEST_F(GtkDownloadDestination, NumbersANameThatIsTaken) {
  // An output stream creates no folders: without this line the writes below would fail silently
  // and "data.csv" would still be free.
  std::filesystem::create_directories(folder());
  // The stream is a temporary, closed at the end of the statement, so the file exists when the
  // next line asks for a name.
  std::ofstream(folder() / "data.csv") << "first";
  EXPECT_EQ(gtk::proposed_destination("data.csv"), folder() / "data (1).csv");
  std::ofstream(folder() / "data (1).csv") << "second";
  // The count starts again from the suggested name: "data.csv" and "data (1).csv" are taken, so 2
  // is the first free number. It goes before the extension, which keeps the file's type.
  EXPECT_EQ(gtk::proposed_destination("data.csv"), folder() / "data (2).csv");
}

// The page's process counts as confined only with a seccomp filter and in
// user and mount namespaces other than the client's; unknown is never.
TEST(GtkProcessConfinement, OnlyAFilteredProcessInNamespacesOfItsOwnIsConfined) {
  using velmora::shell::gtk::page_guard::confined_apart;
  using velmora::shell::gtk::page_guard::ProcessConfinement;
  const ProcessConfinement client{0, 100, 200};
  // Each refused row but the last changes one field of the accepted first row, so a failure points
  // at one rule. In {2, 0, 201} the 0 does differ from the client's 100: a bare comparison would
  // accept it, so unknown needs a test of its own.
  const struct {
    ProcessConfinement page;
    bool confined;
  } cases[] = {
      {{2, 101, 201}, true},
      {{0, 101, 201}, false},  // no seccomp filter
      {{1, 101, 201}, false},  // strict mode is not the engine's filter
      {{2, 100, 201}, false},  // the client's own user namespace
      {{2, 101, 200}, false},  // the client's own mount namespace
      {{2, 0, 201}, false},    // unknown
      {{2, 101, 0}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(confined_apart(c.page, client), c.confined)
        << c.page.seccomp_mode << ' ' << c.page.user_namespace << ' ' << c.page.mount_namespace;
  }
  // Here too 101 and 201 differ from the client's zeros, and the answer must still be no.
  EXPECT_FALSE(confined_apart({2, 101, 201}, {}));  // the client's own unknown
}

TEST(GtkProcessConfinement, ThisProcessIsReadAsTheKernelTellsIt) {
  const auto own = velmora::shell::gtk::page_guard::read_own_confinement();
  // Zero stands for unknown, so this shows that the namespace could really be read.
  EXPECT_NE(own.user_namespace, 0u);
  EXPECT_NE(own.mount_namespace, 0u);
  // A process shares its namespaces with itself, so the answer is no even where the tests
  // themselves run under a seccomp filter.
  EXPECT_FALSE(velmora::shell::gtk::page_guard::confined_apart(own, own));
}

TEST(GtkMainFrameTracker, AnAnnouncementIsUsedOnce) {
  gtk::MainFrameTracker tracker;
  tracker.announced("https://a.example/next");
  // A miss must leave the waiting announcement in place, since the next line still takes it.
  EXPECT_FALSE(tracker.take_announcement("https://a.example/other"));
  EXPECT_TRUE(tracker.take_announcement("https://a.example/next"));
  EXPECT_FALSE(tracker.take_announcement("https://a.example/next"));
}

TEST(GtkMainFrameTracker, KeepsOnlyRecentAnnouncements) {
  gtk::MainFrameTracker tracker;
  // None of these is taken, so the tracker has to drop old ones by itself. The test does not fix
  // the limit, only that the oldest of 100 is gone and the newest is kept.
  for (int i = 0; i < 100; ++i) tracker.announced("https://a.example/" + std::to_string(i));
  EXPECT_FALSE(tracker.take_announcement("https://a.example/0"));
  EXPECT_TRUE(tracker.take_announcement("https://a.example/99"));
}

struct SpellingCase {
  std::vector<const char*> locale_names;  // as g_get_language_names gives them
  std::vector<std::string> languages;
};

TEST(GtkSpelling, RussianEnglishAndTheUsersLanguage) {
  // The two fixed languages come first, then at most one of the user's. Encoding and modifier are
  // cut, so "uk_UA.UTF-8@euro" gives "uk_UA", and the shorter "uk" after it adds nothing. "en_GB"
  // is added beside "en_US", but a bare "ru" counts as covered by "ru_RU". "C" and "POSIX" name no
  // language.
  const SpellingCase cases[] = {
      {{"C"}, {"ru_RU", "en_US"}},
      {{}, {"ru_RU", "en_US"}},
      {{"ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru", "C"}, {"ru_RU", "en_US"}},
      {{"en_US.UTF-8", "en_US", "en", "C"}, {"ru_RU", "en_US"}},
      {{"de_DE.UTF-8", "de_DE", "de", "C"}, {"ru_RU", "en_US", "de_DE"}},
      {{"uk_UA.UTF-8@euro", "uk_UA", "uk", "C"}, {"ru_RU", "en_US", "uk_UA"}},
      {{"en_GB.UTF-8", "en_GB", "en", "C"}, {"ru_RU", "en_US", "en_GB"}},
      {{"ru", "C"}, {"ru_RU", "en_US"}},
      {{"fr", "C"}, {"ru_RU", "en_US", "fr"}},
      {{"POSIX"}, {"ru_RU", "en_US"}},
  };
  for (const auto& c : cases) {
    // The rows are constant and hold no terminator, while the function reads a null-terminated
    // array, so each row is copied and closed with a null.
    std::vector<const char*> names = c.locale_names;
    names.push_back(nullptr);
    EXPECT_EQ(gtk::spelling_languages(names.data()), c.languages) << (c.locale_names.empty() ? "" : c.locale_names[0]);
  }
  EXPECT_EQ(gtk::spelling_languages(nullptr), (std::vector<std::string>{"ru_RU", "en_US"}));
}

}  // namespace

namespace {

using velmora::shell::recovery::LoadFailure;

// A code has meaning only within its domain, so the two are always given together.
struct LoadErrorCase {
  GQuark domain;
  int code;
  LoadFailure expected;
};

// The errors are those WebKitGTK 2.50 reported in the end-to-end sandbox
// (refused, unknown name, hang-up, no answer) and their neighbours.
TEST(GtkLoadErrors, MapToTheRulesFailures) {
  // The same word can differ by domain: cancelled is a network failure from G_IO_ERROR but a
  // cancellation from WEBKIT_NETWORK_ERROR. Within G_TLS_ERROR the code decides: NOT_TLS and EOF
  // count as network, BAD_CERTIFICATE and HANDSHAKE as certificate.
  const LoadErrorCase cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::network},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailure::network},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::network},
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, LoadFailure::network},  // reset during the handshake
      {G_TLS_ERROR, G_TLS_ERROR_EOF, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailure::network},  // the network library gave up waiting
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, LoadFailure::network},
      {G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, LoadFailure::other},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::network},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadFailure::network},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailure::cancelled},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailure::other},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, LoadFailure::cancelled},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::certificate},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, LoadFailure::certificate},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, LoadFailure::other},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "test");
    // EXPECT rather than ASSERT lets a failed row go on to free its error and the remaining rows
    // run.
    EXPECT_EQ(gtk::classify_load_error(error), c.expected) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  EXPECT_EQ(gtk::classify_load_error(nullptr), LoadFailure::other);
}

}  // namespace
