// Where a download the policy let through is saved, on every platform: in
// the user's download folder, under the name the server suggested made
// harmless, numbered when the name is taken. A file from the network never
// lands anywhere else: not in the home folder itself, not in a folder the
// name points to, and never as a hidden file a shell or a desktop would
// read on its own (".bash_login", ".profile", ".config").
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::shell {

// The file name to save under: the last part of the suggestion after any
// '/' or '\\', its leading dots and spaces taken off; "download" when
// nothing is left. NUL and the other control characters count as
// separators too, so nothing of the folder the name claims survives.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

// The folder to save into: the one the desktop configures, unless it is
// none, not absolute or the home folder itself (where xdg-user-dirs points
// a folder it disabled); then "Downloads" in the home folder, as the
// desktop's default has it. The caller creates it when missing.
[[nodiscard]] std::filesystem::path download_folder(std::string_view configured, const std::filesystem::path& home);

// `folder / name`, or "name (n).ext" with the first n from 1 that `taken`
// says is free; past 9999 taken names, the last one tried. The name is a
// path so that each platform hands it over in its own encoding.
[[nodiscard]] std::filesystem::path free_destination(const std::filesystem::path& folder,
                                                     const std::filesystem::path& name,
                                                     const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace velmora::shell
