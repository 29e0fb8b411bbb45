#pragma once
// Which pages the web view may show and which may reach the command channel.
#include <string_view>

namespace velltax::shell {

inline constexpr std::string_view page_scheme = "velltax";
// The program's own origin; the page is served as page_origin + "/index.html".
inline constexpr std::string_view page_origin = "velltax://app";

// True for a URI of the program's own page (scheme "velltax", host "app").
bool is_own_page(std::string_view uri);

enum class Navigation {
  allow,            // load it in the web view
  open_in_browser,  // refuse it here, hand it to the desktop's default browser
  deny,             // refuse it
};

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // the page asked for a new window (target="_blank", window.open)
  bool user_gesture = false;  // started by a click or key press
};

// The web view never leaves the program's own page and never opens a window of its own;
// a web link the user follows goes to the desktop's browser.
Navigation decide_navigation(const NavigationRequest& request);

}  // namespace velltax::shell
