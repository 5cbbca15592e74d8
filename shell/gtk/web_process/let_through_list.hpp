// The URLs the UI process let through as possible frame loads, kept for one
// page in the web process (see page_guard.cpp). Its calls come from the
// engine's signal handlers, so nothing escapes them: a URL that cannot be
// kept (no memory left) is not stopped here, and the UI process refuses its
// response instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmora::shell::gtk::page_guard {

class LetThroughList {
 public:
  void add(const char* url) noexcept {
    try {
      urls_.emplace_back(url);  // on failure the list is as it was
    } catch (...) {
      return;
    }
    if (urls_.size() > kept) urls_.pop_front();
  }
  [[nodiscard]] bool contains(std::string_view url) const noexcept {
    return std::find(urls_.begin(), urls_.end(), url) != urls_.end();
  }

 private:
  static constexpr std::size_t kept = 32;
  std::deque<std::string> urls_;
};

}  // namespace velmora::shell::gtk::page_guard
