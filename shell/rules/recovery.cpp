#include "shell/rules/recovery.hpp"

#include <algorithm>

namespace velmora::shell::recovery {

bool RecoveryBudget::try_take(Clock::time_point now) noexcept {
  // Forget recoveries that have left the span.
  std::size_t keep_from = 0;
  while (keep_from < count_ && now - taken_[keep_from] >= span) ++keep_from;
  std::copy(taken_.begin() + static_cast<std::ptrdiff_t>(keep_from),
            taken_.begin() + static_cast<std::ptrdiff_t>(count_), taken_.begin());
  count_ -= keep_from;
  if (count_ == max_recoveries) return false;
  taken_[count_++] = now;
  return true;
}

LossDecision decide_process_loss(ProcessLoss loss, RecoveryBudget& budget, Clock::time_point now) noexcept {
  using Renewal = LossDecision::Renewal;
  Renewal renewal = Renewal::none;
  switch (loss) {
    case ProcessLoss::frame_process_exited:
    case ProcessLoss::auxiliary_exited:
      return {};
    case ProcessLoss::browser_exited:
      // Nothing of the old engine can show even the window's own page.
      renewal = Renewal::environment;
      break;
    case ProcessLoss::page_unresponsive:
      // The page keeps its process busy, and a reload would go to that same
      // process and wait behind it. Closing the web view ends the process; a
      // new one starts with a fresh process.
      renewal = Renewal::web_view;
      break;
    case ProcessLoss::page_crashed:
    case ProcessLoss::page_memory_limit:
    case ProcessLoss::page_terminated:
      break;
  }
  const bool recover = budget.try_take(now);
  return {renewal, recover ? LossDecision::Then::load_page : LossDecision::Then::show_stopped_page};
}

std::chrono::seconds RetrySchedule::next() noexcept {
  // 2^(n+1) seconds, capped; the shift stays small however long it runs.
  const unsigned step = std::min(attempts_, 5u);
  if (attempts_ < ~0u) ++attempts_;
  return std::min(std::chrono::seconds{2LL << step}, longest);
}

}  // namespace velmora::shell::recovery
