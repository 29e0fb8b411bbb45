#pragma once
// Where a message of the page goes: a window command to the window's table, any other to the
// command table, on the thread that table names; every answer goes back through one PageReply.
#include <webkit2/webkit2.h>

#include "shell/web_view.h"

namespace velltax::shell {

// Answers one message of the page ("script-message-with-reply-received::velltax").
void route_page_message(Shell& shell, JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace velltax::shell
