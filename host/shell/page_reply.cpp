#include "shell/page_reply.h"

#include "shell/channel.h"

namespace velltax::shell {

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::PageReply(PageReply&& other) noexcept : reply_(other.reply_), context_(other.context_) {
  other.reply_ = nullptr;
  other.context_ = nullptr;
}

PageReply::~PageReply() {
  if (reply_) webkit_script_message_reply_unref(reply_);
  if (context_) g_object_unref(context_);
}

void PageReply::send(commands::Reply reply) {
  if (!reply_) return;
  std::string answer = envelope(std::move(reply));
  JSCValue* value = jsc_value_new_string(context_, answer.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

}  // namespace velltax::shell
