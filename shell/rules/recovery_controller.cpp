#include "shell/rules/recovery_controller.hpp"

#include <algorithm>

namespace velmora::shell::recovery {

using Kind = Action::Kind;

bool Actions::contains(Action::Kind kind) const noexcept {
  return std::any_of(begin(), end(), [kind](const Action& a) { return a.kind == kind; });
}

bool Controller::showing(OwnPage page) const noexcept {
  switch (page) {
    case OwnPage::offline: return shown_ == Shown::offline;
    case OwnPage::stopped: return shown_ == Shown::stopped;
    case OwnPage::insecure: return shown_ == Shown::insecure;
  }
  return false;
}

Actions Controller::handle(const Event& event, Clock::time_point now) noexcept {
  if (closed_) return {};
  Actions actions;
  switch (event.kind) {
    case Event::Kind::load_failed:
      return load_failed(event.failure, event.address_allowed);
    case Event::Kind::load_succeeded:
      // The application is back, or its server answered with an error page
      // of its own: either way the network works, so no more retries, and
      // the next failure starts the schedule from its first step.
      stop_retrying(actions);
      schedule_.reset();
      lost_ = false;
      return actions;
    case Event::Kind::process_lost:
      return process_lost(event.loss, event.target, now);
    case Event::Kind::network_back:
      // Whatever the tries so far met is gone: try now, and should it still
      // fail, soon again. A try under way is replaced, not waited for: it
      // went out on the old network and may wait there for its time-out.
      if (shown_ != Shown::offline) return {};
      stop_timer(actions);
      schedule_.reset();
      actions.push({Kind::load_target});
      return actions;
    case Event::Kind::user_retry:
      return user_retry(event.under_way);
    case Event::Kind::timer_fired:
      // A timer already removed may still have been queued.
      if (!timer_armed_) return {};
      timer_armed_ = false;
      if (shown_ == Shown::offline) actions.push({Kind::load_target});
      return actions;
    case Event::Kind::renewal_failed:
      // No web view, so no page of ours either: the user's retry renews it.
      stop_timer(actions);
      shown_ = Shown::none;
      lost_ = true;
      return actions;
    case Event::Kind::window_closing:
      stop_retrying(actions);
      closed_ = true;
      return actions;
  }
  return {};
}

Actions Controller::load_failed(LoadFailure failure, bool address_allowed) noexcept {
  Actions actions;
  switch (decide_load_failure(failure, address_allowed)) {
    case FailureAction::engine_default:
      // A newer load took this one's place: that one's report decides. Any
      // other failure leaves the engine's page, which no retry of ours follows.
      if (failure != LoadFailure::cancelled) stop_retrying(actions);
      return actions;
    case FailureAction::show_offline_page: {
      // A failure outside the retries (a load of the page's own, the user's)
      // starts the schedule afresh; a retry that failed again waits longer.
      if (shown_ != Shown::offline) schedule_.reset();
      const std::chrono::seconds wait = schedule_.next();
      show(actions, OwnPage::offline, wait);
      actions.push({.kind = Kind::arm_timer, .wait = wait});
      timer_armed_ = true;
      return actions;
    }
    case FailureAction::show_insecure_page:
      // Only the user tries again: the certificate is never passed.
      stop_timer(actions);
      show(actions, OwnPage::insecure);
      return actions;
  }
  return actions;
}

Actions Controller::process_lost(ProcessLoss loss, ReloadTarget target, Clock::time_point now) noexcept {
  using Then = LossDecision::Then;
  using Renewal = LossDecision::Renewal;
  const LossDecision decision = decide_process_loss(loss, budget_, now);
  Actions actions;
  if (decision.then == Then::nothing && decision.renewal == Renewal::none) return actions;
  stop_timer(actions);
  switch (decision.renewal) {
    case Renewal::none: break;
    case Renewal::web_view: actions.push({Kind::renew_web_view}); break;
    case Renewal::environment: actions.push({Kind::renew_environment}); break;
  }
  switch (decision.then) {
    case Then::nothing: break;
    case Then::load_page:
      // The engine keeps the lost page's entry under its address: a reload
      // loads it again in its place in the history. A new web view has no
      // page, and a page of ours stands for an address it does not hold.
      if (decision.renewal == Renewal::none && target == ReloadTarget::last_address && shown_ == Shown::none) {
        actions.push({Kind::reload});
      } else {
        actions.push({Kind::load_target});
      }
      break;
    case Then::show_stopped_page:
      show(actions, OwnPage::stopped);
      break;
  }
  return actions;
}

Actions Controller::user_retry(bool under_way) noexcept {
  Actions actions;
  // The user's try starts the schedule afresh, whatever it follows.
  schedule_.reset();
  if (!owns_reload()) return actions;
  stop_timer(actions);
  if (lost_) {
    // The renewal that failed may have failed for its environment: the
    // user's retry starts from a new one.
    lost_ = false;
    actions.push({Kind::renew_environment});
  }
  if (!under_way) actions.push({Kind::load_target});
  return actions;
}

void Controller::show(Actions& actions, OwnPage page, std::chrono::seconds wait) noexcept {
  switch (page) {
    case OwnPage::offline: shown_ = Shown::offline; break;
    case OwnPage::stopped: shown_ = Shown::stopped; break;
    case OwnPage::insecure: shown_ = Shown::insecure; break;
  }
  actions.push({.kind = Kind::show_page, .page = page, .wait = wait});
}

void Controller::stop_retrying(Actions& actions) noexcept {
  stop_timer(actions);
  shown_ = Shown::none;
}

void Controller::stop_timer(Actions& actions) noexcept {
  if (!timer_armed_) return;
  timer_armed_ = false;
  actions.push({Kind::stop});
}

}  // namespace velmora::shell::recovery
