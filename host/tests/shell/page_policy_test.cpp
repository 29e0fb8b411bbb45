#include "shell/page_policy.h"

#include <gtest/gtest.h>

namespace velltax::shell {
namespace {

TEST(OwnPage, OnlyTheProgramsOwnOrigin) {
  const std::pair<const char*, bool> cases[] = {
      {"velltax://app/index.html", true},
      {"velltax://app/", true},
      {"velltax://app", true},
      {"velltax://app/assets/index-X.js", true},
      {"velltax://app.example/index.html", false},
      {"velltax://application/index.html", false},
      {"velltax://app:8080/index.html", false},
      {"velltax://other/index.html", false},
      {"https://app/index.html", false},
      {"about:blank", false},
      {"file:///index.html", false},
      {"", false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(is_own_page(uri), own) << uri;
}

TEST(Navigation, StaysOnThePageAndSendsChosenWebLinksToTheBrowser) {
  struct Case {
    NavigationRequest request;
    Navigation verdict;
  } cases[] = {
      {{"velltax://app/index.html", false, false}, Navigation::allow},
      {{"velltax://app/index.html", false, true}, Navigation::allow},
      // The wizard's IRS links open a new window: the browser gets them, the program opens none.
      {{"https://www.irs.gov/filing", true, true}, Navigation::open_in_browser},
      {{"HTTPS://www.irs.gov/filing", true, true}, Navigation::open_in_browser},
      {{"http://example.org/", false, true}, Navigation::open_in_browser},
      // Nothing leaves without the user's click, and nothing replaces the page.
      {{"https://www.irs.gov/filing", true, false}, Navigation::deny},
      {{"https://www.irs.gov/filing", false, false}, Navigation::deny},
      {{"velltax://app/index.html", true, true}, Navigation::deny},
      {{"velltax://elsewhere/index.html", false, true}, Navigation::deny},
      // Only web links are handed on: no local files, scripts or other handlers.
      {{"file:///etc/passwd", true, true}, Navigation::deny},
      {{"javascript:alert(1)", false, true}, Navigation::deny},
      {{"data:text/html,<p>x</p>", false, true}, Navigation::deny},
      {{"mailto:someone@example.org", true, true}, Navigation::deny},
      {{"about:blank", false, false}, Navigation::deny},
      {{"", false, true}, Navigation::deny},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_navigation(c.request), c.verdict)
        << c.request.uri << " new_window=" << c.request.new_window << " gesture=" << c.request.user_gesture;
}

}  // namespace
}  // namespace velltax::shell
