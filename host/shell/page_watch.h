#pragma once
// What the host does for a page that cannot do it itself: it keeps the page's unsaved text so that
// a page whose process ended unexpectedly comes back with it, and asks natively about a close that
// the page does not answer.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "shell/web_view.h"

namespace velltax::shell {

// keep_working_text {text: string | null, path: string}: the page's unsaved working text (null once
// nothing is unsaved) and the file it belongs to ("" for none).
commands::Reply keep_working_text(Shell& shell, nlohmann::json& args);

// take_kept_text {}: {text, path} kept before the page's process ended, once after the page came
// back; {text: null, path: null} otherwise.
commands::Reply take_kept_text(Shell& shell, nlohmann::json& args);

// The page's process ended (a crash, or the system ran out of memory): the page is loaded again.
// After three ends in quick succession it is left as it is.
void reload_after_crash(Shell& shell);

// A close question was sent to the page: when the page has not taken it within a few seconds (its
// script hangs), the host asks "Close without saving" or "Keep open" itself.
void watch_close_question(Shell& shell);
// The page took the close question.
void close_question_taken(Shell& shell);

}  // namespace velltax::shell
