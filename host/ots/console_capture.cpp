#include "ots/console_capture.h"

#include <algorithm>

namespace velltax::ots {

void ConsoleCapture::append(std::string_view bytes) {
  size_t to_head = std::min(bytes.size(), keep_ - head_.size());
  head_.append(bytes.substr(0, to_head));
  bytes.remove_prefix(to_head);
  if (bytes.empty()) return;
  tail_.append(bytes);
  // Trimmed in batches: the tail may grow to twice its room before its front is let go.
  if (tail_.size() > 2 * keep_) {
    size_t drop = tail_.size() - keep_;
    tail_.erase(0, drop);
    left_out_ += drop;
  }
}

std::string ConsoleCapture::text() const {
  size_t drop = tail_.size() > keep_ ? tail_.size() - keep_ : 0;
  uint64_t left_out = left_out_ + drop;
  std::string_view tail = std::string_view(tail_).substr(drop);
  std::string text;
  text.reserve(head_.size() + tail.size() + 48);
  text += head_;
  if (left_out > 0) text += "\n[" + std::to_string(left_out) + " bytes left out]\n";
  text += tail;
  return text;
}

}  // namespace velltax::ots
