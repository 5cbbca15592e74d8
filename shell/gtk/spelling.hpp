// Spell checking in the page's text fields, in Russian, English and the
// user's own language, as far as dictionaries for them are installed.
//
// The dictionaries cost about 26 MiB and 0.2 s of the UI thread, so they are
// loaded only once an editable element first gets the focus (the page guard
// module says so). Checking itself is on from the start: the page's process
// asks the UI process about each finished word, and the UI process answers in
// the order it was told things, so a word typed right after that first focus
// is checked against the dictionaries that the focus had loaded.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace velmora::shell::gtk {

// The languages asked for, in order and without repeats: Russian, English,
// then the first of the user's locale names (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) as language_TERRITORY, without codeset and modifier.
[[nodiscard]] std::vector<std::string> spelling_languages(const char* const* locale_names);

// Turns the engine's spell checking on for the context, with no dictionary
// loaded yet: words are checked, and none is marked.
void start_spell_checking(WebKitWebContext* context);

// Loads the dictionaries for the languages above. The engine ignores
// languages it has no dictionary for.
void load_spelling_dictionaries(WebKitWebContext* context);

}  // namespace velmora::shell::gtk
