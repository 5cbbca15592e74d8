// The engines' own switches in a program's environment: variables the web
// engine reads by itself, behind the program's back, that take the page's
// process out of its confinement, open the page to an inspector, or move
// the engine's profile or runtime elsewhere. The program never wants any of
// them, so it removes them before the engine starts: they are not settings
// it reads, and a terminal or a packaging tool can leave them in the
// environment of every program it starts.
#pragma once

#include <span>
#include <string_view>

namespace velmora::shell {

enum class Engine : unsigned char { webkitgtk, webview2 };

struct EngineSwitch {
  std::string_view name;  // the variable, or with `prefix` every variable starting so
  bool prefix;
  std::string_view effect;  // what it does to the engine, and where that is documented
};

// The switches of `engine`, each with its effect (listed in docs/security.md).
[[nodiscard]] std::span<const EngineSwitch> engine_switches(Engine engine) noexcept;

// Whether the variable `name` is one of `engine`'s switches. The system web
// view's are matched without regard to case, as Windows matches names.
[[nodiscard]] bool is_engine_switch(Engine engine, std::string_view name) noexcept;

}  // namespace velmora::shell
