/*
 * Turns GLib's locale names into a short language list and hands it to the WebKit context;
 * switching checking on is a separate call that loads no list.
 */
#include "shell/gtk/spelling.hpp"

#include <algorithm>
#include <string_view>

namespace velmora::shell::gtk {

std::vector<std::string> spelling_languages(const char* const* locale_names) {
  std::vector<std::string> languages{"ru_RU", "en_US"};
  if (locale_names == nullptr) return languages;
  for (const char* const* name = locale_names; *name != nullptr; ++name) {
    std::string_view locale(*name);
    // "de_DE.UTF-8" becomes "de_DE"; without either mark, npos keeps the whole name.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") continue;
    std::string language(locale);
    // "ru" alone names the same dictionary as the one already asked for.
    const bool known = std::any_of(languages.begin(), languages.end(), [&](const std::string& have) {
      // So "en" matches "en_US" and is dropped, while "en_GB" matches neither form and is added.
      return have == language || have.substr(0, have.find('_')) == language;
    });
    if (!known) languages.push_back(std::move(language));
    break;  // the first name is the user's language; the rest are its fallbacks
  }
  return languages;
}

void start_spell_checking(WebKitWebContext* context) { webkit_web_context_set_spell_checking_enabled(context, TRUE); }

void load_spelling_dictionaries(WebKitWebContext* context) {
  const auto languages = spelling_languages(g_get_language_names());
  std::vector<const gchar*> list;
  // These pointers borrow from the strings in languages, which must stay alive and unchanged until
  // the call below returns.
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

}  // namespace velmora::shell::gtk
