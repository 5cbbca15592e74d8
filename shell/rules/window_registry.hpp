// The windows an application owns, found by label. Every backend keeps its
// windows here, so that one label names one window on all of them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace velmora::shell {

// `W` has `label()`.
template <class W>
class WindowRegistry {
 public:
  // The window with this label, or null.
  [[nodiscard]] W* find(std::string_view label) const noexcept {
    return find_if([&](const W& window) { return window.label() == label; });
  }

  // The first window for which `matches` holds, or null.
  template <class Predicate>
  [[nodiscard]] W* find_if(Predicate&& matches) const {
    const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return matches(*w); });
    return found == windows_.end() ? nullptr : found->get();
  }

  // Whether a new window may take this label: an error when one has it.
  [[nodiscard]] Result<void> check_label(std::string_view label) const {
    if (find(label) != nullptr) return fail("a window labelled \"" + std::string(label) + "\" exists already");
    return {};
  }

  // Takes a window built for a label that check_label allowed.
  W* add(std::unique_ptr<W> window) {
    windows_.push_back(std::move(window));
    return windows_.back().get();
  }

  // Releases the window, if it is one of these. True when it was.
  bool remove(const W* window) noexcept {
    return std::erase_if(windows_, [&](const auto& owned) { return owned.get() == window; }) != 0;
  }

  // Gives up the window, if it is one of these, to the caller; null if not.
  std::unique_ptr<W> take(const W* window) noexcept {
    const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& owned) { return owned.get() == window; });
    if (found == windows_.end()) return nullptr;
    std::unique_ptr<W> taken = std::move(*found);
    windows_.erase(found);
    return taken;
  }

  void clear() noexcept { windows_.clear(); }
  [[nodiscard]] bool empty() const noexcept { return windows_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return windows_.size(); }
  [[nodiscard]] auto begin() const noexcept { return windows_.begin(); }
  [[nodiscard]] auto end() const noexcept { return windows_.end(); }

 private:
  std::vector<std::unique_ptr<W>> windows_;
};

}  // namespace velmora::shell
