#include "shell/gtk/engine_warmup.hpp"

namespace velmora::shell::gtk {

void start_network_work(WebKitWebContext* context, const url::Url& app_origin) {
  const bool networked = (app_origin.scheme == "https" || app_origin.scheme == "http") && !app_origin.host.empty();
  // The lookup starts the network process.
  if (networked) webkit_web_context_prefetch_dns(context, app_origin.host.c_str());
}

}  // namespace velmora::shell::gtk
