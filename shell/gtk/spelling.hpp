// Spell checking in the page's text fields, in Russian, English and the
// user's own language, as far as dictionaries for them are installed.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace velmora::shell::gtk {

// The languages asked for, in order and without repeats: Russian, English,
// then the first of the user's locale names (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) as language_TERRITORY, without codeset and modifier.
[[nodiscard]] std::vector<std::string> spelling_languages(const char* const* locale_names);

// Turns the engine's spell checking on for the context. The engine ignores
// languages it has no dictionary for.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace velmora::shell::gtk
