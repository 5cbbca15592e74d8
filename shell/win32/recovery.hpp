// How a window on the system web view heals itself: it turns the engine's
// process-failure and navigation events, its timer and the system's network
// notice into the events of the shared recovery controller
// (shell/recovery_controller.hpp) and carries its actions out (load the page
// again, create the web view anew, show a page of the window's own, arm the
// retry timer).
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell/result.hpp"
#include "shell/rules/own_page.hpp"
#include "shell/rules/recovery.hpp"
#include "shell/rules/recovery_controller.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/messages.hpp"
#include "shell/win32/webview2.hpp"
#include "url/url.hpp"

namespace velmora::shell::win32 {

// The engine's process kinds (and, where the runtime gives it, the reason)
// as the shared rules name them.
[[nodiscard]] recovery::ProcessLoss process_loss_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                    std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) noexcept;

// Why a top-level navigation failed, as the shared rules name it.
[[nodiscard]] recovery::LoadFailure load_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status) noexcept;

// Tells the window (by network_back_message) when the system says a network
// connection is there again. Where the system's network list service is
// missing (older systems, Wine) it stays silent: the timer still retries.
class NetworkWatch {
 public:
  NetworkWatch() = default;
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;
  ~NetworkWatch() { stop(); }
  void start(HWND window) noexcept;
  void stop() noexcept;

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

class Recovery {
 public:
  // What the window lends.
  struct Window {
    HWND hwnd = nullptr;
    url::Url start;       // where a load goes when the last address may not be loaded
    std::string product;  // named on the window's own pages
    std::function<bool(const url::Url&)> allowed;  // the window's navigation policy
    // Closes the web view and sets a new one up with every setting, policy
    // and handler of the first (in a new environment when asked), loading
    // nothing; it calls attach() for the new one.
    std::function<Result<void>(bool new_environment)> recreate;
    std::function<void(std::function<void()>)> post;  // runs a task from the window's queue
  };

  explicit Recovery(Window window);
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;
  ~Recovery() { stop(); }

  // Watches a new web view (process failures, finished navigations); called
  // before its first load.
  HRESULT attach(ICoreWebView2& webview);

  // The window's NavigationStarting, before its navigation policy: the
  // window's own page is let through, and its reload (its "Повторить"
  // button) becomes a load of the address it stands for. An answer means
  // the event is settled; nothing means the policy decides.
  [[nodiscard]] std::optional<HRESULT> navigation_starting(ICoreWebView2NavigationStartingEventArgs& args);
  // A server certificate that did not pass (the window cancels the request):
  // the navigation's failure is then a certificate failure, whatever status
  // the engine gives it.
  void certificate_error(ICoreWebView2ServerCertificateErrorDetectedEventArgs& args);

  // The address the window's own page stands for while it shows (or the
  // lost page's, while the web view is lost): the window's URL, so the
  // reload command keeps its rule and comes to retry().
  [[nodiscard]] std::optional<url::Url> shown_address() const;
  // Whether a reload is the recovery's: while its own page shows, or while
  // the web view is lost (its re-creation failed).
  [[nodiscard]] bool owns_reload() const noexcept { return controller_.owns_reload(); }
  // A retry the user asks for (F5, the button): at once, the schedule anew.
  [[nodiscard]] Result<void> retry();

  void timer(UINT_PTR id);
  void network_back();
  // The window is closing: no more retries, no notification.
  void stop() noexcept;

 private:
  void process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs& args);
  void navigation_completed(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs& args);
  struct Target {
    url::Url address;
    bool last;  // the address the view had, not the start address
  };
  Target recovery_target();
  // The address a retry loads: the one a page of ours stands for.
  [[nodiscard]] url::Url retry_address() const;
  // Hands an event to the controller and carries its actions out against
  // `address`; the first failure to carry one out ends the list.
  Result<void> handle(const recovery::Event& event, const url::Url& address);
  Result<void> carry_out(const recovery::Actions& actions, const url::Url& address);
  Result<void> renew(bool new_environment, const url::Url& address);
  void show(OwnPage page, const url::Url& address, std::chrono::seconds next);
  Result<void> load(const url::Url& address);

  Window window_;
  ComPtr<ICoreWebView2> webview_;
  recovery::Controller controller_;
  std::optional<url::Url> shown_address_;  // the address the page of ours stands for, while the controller shows one
  bool own_page_requested_ = false;  // NavigateToString called, its NavigationStarting not yet seen
  bool own_page_loading_ = false;
  std::optional<UINT64> own_page_navigation_;
  std::map<UINT64, std::wstring> navigations_;  // id -> address of top-level navigations under way
  std::optional<std::wstring> certificate_failed_;
  bool recovering_ = false;  // a recovery is queued: the engine repeats some reports
  std::optional<url::Url> lost_address_;  // the lost page's, while the web view is lost
  NetworkWatch network_;
};

}  // namespace velmora::shell::win32
