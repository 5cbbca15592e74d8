// How a window heals itself when its engine or the network fails. These are
// the decisions both backends share: plain values in, a decision out. A
// backend only reads the engine's events, maps them onto these values and
// carries the decision out.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace velmora::shell::recovery {

using Clock = std::chrono::steady_clock;

// ---- A lost engine process -----------------------------------------------------

// What the engine says it lost.
enum class ProcessLoss : std::uint8_t {
  page_crashed,          // the page's process ended abnormally
  page_memory_limit,     // the page's process was ended for its memory use
  page_terminated,       // the page's process was ended on request, or for a reason not given
  page_unresponsive,     // the page's process stopped answering (Windows reports it)
  browser_exited,        // the engine's browser process: every object of that engine is closed
  frame_process_exited,  // a frame's own process; the engine brings it back itself
  auxiliary_exited,      // GPU, utility and other helper processes; restarted by the engine
};

// At most `max_recoveries` automatic recoveries in any `span`. Past that the
// window stops trying, so a page that kills its process on every load cannot
// keep the machine busy.
class RecoveryBudget {
 public:
  static constexpr std::size_t max_recoveries = 3;
  static constexpr std::chrono::seconds span{60};

  // Takes one recovery at `now` when fewer than max_recoveries were taken in
  // the span before it; says whether it did.
  [[nodiscard]] bool try_take(Clock::time_point now) noexcept;

 private:
  std::array<Clock::time_point, max_recoveries> taken_{};
  std::size_t count_ = 0;  // entries of taken_ in use, oldest first
};

// What the window does about a lost process.
struct LossDecision {
  // What of the engine must be made anew (with every setting, policy and
  // handler of the first) before anything else is done.
  enum class Renewal : std::uint8_t {
    none,             // the web view outlives its page's process: a load starts a new one
    web_view,         // a new web view in the same environment: closing the old one ends its process
    environment,      // nothing of the old engine is left: a new environment and web view
  };
  enum class Then : std::uint8_t {
    nothing,            // the engine recovers by itself
    load_page,          // load the page again (see reload_target)
    show_stopped_page,  // the budget is spent: the window's own page, no more automatic tries
  };
  Renewal renewal = Renewal::none;
  Then then = Then::nothing;

  friend bool operator==(const LossDecision&, const LossDecision&) = default;
};

// Decides, and takes from the budget only when a recovery happens.
[[nodiscard]] LossDecision decide_process_loss(ProcessLoss loss, RecoveryBudget& budget, Clock::time_point now) noexcept;

// Which address a recovery or a retry loads: the one the view had when the
// window's navigation policy lets it load there, otherwise the window's
// start address.
enum class ReloadTarget : std::uint8_t { last_address, start_address };
[[nodiscard]] constexpr ReloadTarget reload_target(bool has_last_address, bool last_address_allowed) noexcept {
  return has_last_address && last_address_allowed ? ReloadTarget::last_address : ReloadTarget::start_address;
}

// ---- A top-level load that failed ------------------------------------------------

// Why a main-frame load failed, as far as these rules care.
enum class LoadFailure : std::uint8_t {
  network,      // name not resolved, refused, reset, timed out, unreachable, proxy,
                // connection closed before a response
  certificate,  // the server's certificate did not pass: never retried, never bypassed
  cancelled,    // stopped by the shell, the user or a newer load
  other,        // anything else: the engine's own handling
};

enum class FailureAction : std::uint8_t {
  engine_default,    // let the engine do what it does
  show_offline_page,  // the window's own page, with automatic retries
  show_insecure_page, // the window's own page, retry button only
};

// Only loads of addresses the window's navigation policy allows get a page
// of the window's own; elsewhere nothing of ours would be shown anyway.
[[nodiscard]] constexpr FailureAction decide_load_failure(LoadFailure failure, bool address_allowed) noexcept {
  if (!address_allowed) return FailureAction::engine_default;
  switch (failure) {
    case LoadFailure::network: return FailureAction::show_offline_page;
    case LoadFailure::certificate: return FailureAction::show_insecure_page;
    case LoadFailure::cancelled:
    case LoadFailure::other: break;
  }
  return FailureAction::engine_default;
}

// Automatic retries after a network failure: 2, 4, 8, 16, 30 seconds, then
// every 30 seconds. A successful load starts the schedule afresh; so does a
// retry the user asks for.
class RetrySchedule {
 public:
  static constexpr std::chrono::seconds longest{30};

  // The wait before the next automatic retry; each call moves one step on.
  [[nodiscard]] std::chrono::seconds next() noexcept;
  void reset() noexcept { attempts_ = 0; }
  [[nodiscard]] unsigned attempts() const noexcept { return attempts_; }

 private:
  unsigned attempts_ = 0;
};

}  // namespace velmora::shell::recovery
