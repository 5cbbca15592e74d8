// One window's recovery, written once for every backend: the engine's and the
// system's reports come in as plain events, and what the window must do comes
// out as a short list of actions. The controller holds the state around the
// shared rules of shell/recovery.hpp (the budget, the retry schedule, which
// page of the window's own shows, whether a retry is due); it knows no engine
// and no address. A backend turns engine signals into events and carries the
// actions out in order, against the address it keeps (the failed one, or the
// one reload_target names).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "shell/rules/own_page.hpp"
#include "shell/rules/recovery.hpp"

namespace velmora::shell::recovery {

struct Event {
  enum class Kind : std::uint8_t {
    load_failed,     // a top-level load failed (failure, address_allowed)
    load_succeeded,  // a page of the application came, whatever its HTTP status: the server was reached
    process_lost,    // the engine lost a process (loss, target)
    network_back,    // the system says a network connection is there again
    user_retry,      // the user asked to try again: F5, the button of a page of ours (under_way)
    timer_fired,     // the retry timer the controller armed is due
    renewal_failed,  // a renewal the controller asked for could not be done: no web view now
    window_closing,  // the window goes: nothing more is done
  };
  Kind kind;
  LoadFailure failure = LoadFailure::other;
  // load_failed: the window's navigation policy allows the failed address.
  bool address_allowed = false;
  ProcessLoss loss = ProcessLoss::page_crashed;
  // process_lost: where the page would be loaded again.
  ReloadTarget target = ReloadTarget::start_address;
  // user_retry: the engine already loads the address (its own reload, the
  // page's button); nothing more is to be loaded for it.
  bool under_way = false;

  [[nodiscard]] static constexpr Event failed(LoadFailure failure, bool address_allowed) noexcept {
    return {.kind = Kind::load_failed, .failure = failure, .address_allowed = address_allowed};
  }
  [[nodiscard]] static constexpr Event lost(ProcessLoss loss, ReloadTarget target) noexcept {
    return {.kind = Kind::process_lost, .loss = loss, .target = target};
  }
  [[nodiscard]] static constexpr Event retry(bool under_way = false) noexcept {
    return {.kind = Kind::user_retry, .under_way = under_way};
  }
  [[nodiscard]] static constexpr Event of(Kind kind) noexcept { return {.kind = kind}; }
};

struct Action {
  enum class Kind : std::uint8_t {
    show_page,          // a page of the window's own (page, wait: its countdown) under the address
    load_target,        // a new load of the address (the failed one, or reload_target's)
    reload,             // the engine reloads the page it has, keeping its place in the history
    renew_web_view,     // a new web view in the same environment; on failure, report renewal_failed
    renew_environment,  // a new environment and web view; on failure, report renewal_failed
    arm_timer,          // the retry timer, due after wait (one at a time: arming replaces it)
    stop,               // no retry is due any more: remove the timer
  };
  Kind kind;
  OwnPage page = OwnPage::offline;
  std::chrono::seconds wait{0};

  friend bool operator==(const Action&, const Action&) = default;
};

// At most four actions answer one event (stop, renew, show, arm); a fixed
// list keeps the controller free of allocation and of exceptions.
class Actions {
 public:
  static constexpr std::size_t capacity = 4;
  void push(Action action) noexcept {
    if (count_ < capacity) items_[count_++] = action;
  }
  [[nodiscard]] const Action* begin() const noexcept { return items_.data(); }
  [[nodiscard]] const Action* end() const noexcept { return items_.data() + count_; }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }
  [[nodiscard]] bool contains(Action::Kind kind) const noexcept;

 private:
  std::array<Action, capacity> items_{};
  std::size_t count_ = 0;
};

class Controller {
 public:
  [[nodiscard]] Actions handle(const Event& event, Clock::time_point now) noexcept;

  // The page of the window's own that shows (or whose retry is under way).
  [[nodiscard]] bool showing() const noexcept { return shown_ != Shown::none; }
  [[nodiscard]] bool showing(OwnPage page) const noexcept;
  // The web view is gone: a renewal failed, and only the user's retry renews it.
  [[nodiscard]] bool lost() const noexcept { return lost_; }
  // Whether the user's retry is the controller's (a page of ours shows, or
  // the web view is lost), and not the engine's ordinary reload.
  [[nodiscard]] bool owns_reload() const noexcept { return showing() || lost_; }
  [[nodiscard]] bool timer_armed() const noexcept { return timer_armed_; }

 private:
  enum class Shown : std::uint8_t { none, offline, stopped, insecure };

  Actions load_failed(LoadFailure failure, bool address_allowed) noexcept;
  Actions process_lost(ProcessLoss loss, ReloadTarget target, Clock::time_point now) noexcept;
  Actions user_retry(bool under_way) noexcept;
  void show(Actions& actions, OwnPage page, std::chrono::seconds wait = {}) noexcept;
  // Ends the retries: the timer goes, and the page of ours is no longer there.
  void stop_retrying(Actions& actions) noexcept;
  void stop_timer(Actions& actions) noexcept;

  RecoveryBudget budget_;
  RetrySchedule schedule_;
  Shown shown_ = Shown::none;
  bool timer_armed_ = false;
  bool lost_ = false;
  bool closed_ = false;
};

}  // namespace velmora::shell::recovery
