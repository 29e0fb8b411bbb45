#include "shell/page_policy.h"

#include <cctype>
#include <string>

namespace velltax::shell {

namespace {

std::string lower_scheme(std::string_view uri) {
  std::string scheme;
  for (char c : uri.substr(0, uri.find(':')))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return uri.find(':') == std::string_view::npos ? std::string() : scheme;
}

}  // namespace

bool is_own_page(std::string_view uri) {
  // The origin must end right after "app": "velltax://app.example/" or "velltax://app:1/" are not ours.
  if (!uri.starts_with(page_origin)) return false;
  std::string_view rest = uri.substr(page_origin.size());
  return rest.empty() || rest.front() == '/';
}

Navigation decide_navigation(const NavigationRequest& request) {
  if (!request.new_window && is_own_page(request.uri)) return Navigation::allow;
  // Only a web link the user chose leaves the program, and only for the browser:
  // other schemes (file:, data:, javascript:, custom handlers) are never handed on.
  std::string scheme = lower_scheme(request.uri);
  bool web = scheme == "https" || scheme == "http";
  if (web && request.user_gesture) return Navigation::open_in_browser;
  return Navigation::deny;
}

}  // namespace velltax::shell
