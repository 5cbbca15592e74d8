// How confined a process really is, as the kernel tells it: its seccomp mode
// and the user and mount namespaces it runs in. The page's web process reads
// its own and reports them (web_process/page_guard.cpp); the UI process holds
// them against its own. Whatever asked the engine for its sandbox, and
// whatever the environment told the engine, this is what the page got.
#pragma once

#include <glib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace velmora::shell::gtk::page_guard {

struct ProcessConfinement {
  std::uint32_t seccomp_mode = 0;  // 0 none, 1 strict, 2 filter; 0 when unknown
  std::uint64_t user_namespace = 0;  // the namespace's inode; 0 when unknown
  std::uint64_t mount_namespace = 0;
};

namespace detail {

inline std::uint64_t namespace_inode(const char* path) noexcept {
  struct stat info {};
  return stat(path, &info) == 0 ? static_cast<std::uint64_t>(info.st_ino) : 0;
}

}  // namespace detail

// This process's own; a field that cannot be read stays at its "unknown"
// value, which never counts as confined.
inline ProcessConfinement read_own_confinement() noexcept {
  ProcessConfinement facts;
  facts.user_namespace = detail::namespace_inode("/proc/self/ns/user");
  facts.mount_namespace = detail::namespace_inode("/proc/self/ns/mnt");
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned mode = 0;
      if (std::strncmp(line, "Seccomp:", 8) == 0 && std::sscanf(line + 8, "%u", &mode) == 1) {
        facts.seccomp_mode = mode;
        break;
      }
    }
    std::fclose(status);
  }
  return facts;
}

// The page's process counts as confined only with a seccomp filter and in a
// user and a mount namespace other than the client's. Anything unknown, on
// either side, does not.
[[nodiscard]] constexpr bool confined_apart(const ProcessConfinement& page, const ProcessConfinement& client) noexcept {
  constexpr std::uint32_t seccomp_filter = 2;
  return page.seccomp_mode == seccomp_filter && page.user_namespace != 0 && client.user_namespace != 0 &&
         page.user_namespace != client.user_namespace && page.mount_namespace != 0 &&
         client.mount_namespace != 0 && page.mount_namespace != client.mount_namespace;
}

// The GVariant form both sides use: (seccomp mode, user namespace, mount namespace).
inline constexpr const char* confinement_variant_type = "(utt)";

// A new floating GVariant of `facts`.
inline GVariant* to_variant(const ProcessConfinement& facts) noexcept {
  return g_variant_new(confinement_variant_type, facts.seccomp_mode, static_cast<guint64>(facts.user_namespace),
                       static_cast<guint64>(facts.mount_namespace));
}

// The facts `variant` carries; all unknown (never confined) when it is null
// or of another form.
inline ProcessConfinement from_variant(GVariant* variant) noexcept {
  if (variant == nullptr || !g_variant_is_of_type(variant, G_VARIANT_TYPE(confinement_variant_type))) return {};
  guint32 seccomp = 0;
  guint64 user = 0;
  guint64 mount = 0;
  g_variant_get(variant, confinement_variant_type, &seccomp, &user, &mount);
  return ProcessConfinement{seccomp, user, mount};
}

}  // namespace velmora::shell::gtk::page_guard
