#pragma once
// The one way a command's answer reaches the page: the envelope text as the value of the
// message's reply, so that a failure arrives as its plain sentence, never as an Error object.
#include <webkit2/webkit2.h>

#include "commands/reply.h"

namespace velltax::shell {

// The reply to one message of the page, sent exactly once from the window's thread: at once,
// or later (a dialog's answer, a worker's result).
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  PageReply(PageReply&& other) noexcept;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  PageReply& operator=(PageReply&&) = delete;
  ~PageReply();

  void send(commands::Reply reply);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace velltax::shell
