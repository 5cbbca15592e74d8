/*
 * Works out where a download is written: a bare file name, a folder, and a numbered variant if the
 * name is taken. The code only manipulates path text; whether a file exists is asked through the
 * caller's callback.
 */
#include "shell/rules/download_destination.hpp"

namespace velmora::shell {

std::string safe_download_name(std::string_view suggested) {
  std::string_view name = suggested;
  for (std::size_t i = name.size(); i > 0; --i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and count as control
    // characters.
    const auto c = static_cast<unsigned char>(name[i - 1]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) {
      name.remove_prefix(i);
      break;
    }
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
  return name.empty() ? std::string("download") : std::string(name);
}

std::filesystem::path download_folder(std::string_view configured, const std::filesystem::path& home) {
  const std::filesystem::path folder = std::filesystem::path(configured).lexically_normal();
  const std::filesystem::path own_home = home.lexically_normal();
  // Normalising keeps a trailing slash, so "/home/u/" and "/home/u" would otherwise differ.
  const auto without_slash = [](const std::filesystem::path& p) {
    return p.has_filename() || p == p.root_path() ? p : p.parent_path();
  };
  if (configured.empty() || !folder.is_absolute() || without_slash(folder) == without_slash(own_home)) {
    return own_home / "Downloads";
  }
  return folder;
}

std::filesystem::path free_destination(const std::filesystem::path& folder, const std::filesystem::path& name,
                                       const std::function<bool(const std::filesystem::path&)>& taken) {
  std::filesystem::path candidate = folder / name;
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar (1).gz".
  for (int n = 1; taken(candidate) && n < 10000; ++n) {
    std::filesystem::path numbered = name.stem();
    numbered += " (" + std::to_string(n) + ")";
    numbered += name.extension();
    candidate = folder / numbered;
  }
  return candidate;
}

}  // namespace velmora::shell
