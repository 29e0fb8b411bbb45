#pragma once
// Compact JSON text for the command channel's replies, written straight into one string.
//
// Texts are escaped with the two-letter escapes for quote,
// backslash, \b \f \n \r \t; \u00xx (lower-case hex) for the other control characters; every
// other character as its own UTF-8 bytes (U+007F, U+2028 and U+2029 included). Each invalid
// UTF-8 sequence (maximal subpart) becomes U+FFFD, so a stray byte never stops a reply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velltax::commands {

// The first byte from `p` on that a JSON string cannot carry as it is, or that needs a look:
// a control character, quote, backslash or a byte beyond ASCII; `end` when there is none.
// Both directions of the channel skip plain text with it.
const unsigned char* next_json_special(const unsigned char* p, const unsigned char* end);

// Appends `text` as a JSON string, quotes included.
void append_json_text(std::string& out, std::string_view text);

// A compact JSON object written key by key, in the order of the calls.
class JsonRecord {
 public:
  // `room`: the bytes the caller expects the values to take, so that a large text is escaped
  // into place without the string growing (and copying) on the way.
  explicit JsonRecord(size_t room = 0);

  JsonRecord& text(std::string_view key, std::string_view value);
  JsonRecord& optional_text(std::string_view key, const std::optional<std::string>& value);
  JsonRecord& optional_integer(std::string_view key, std::optional<int32_t> value);

  // The finished object, moved out: the record is spent.
  std::string take();

 private:
  void key(std::string_view name);
  std::string out_;
};

// Room to reserve for a text's JSON form. Generous: reserved pages that stay unwritten cost no
// memory, while a string that outgrows its room is copied whole.
inline size_t json_text_room(std::string_view text) { return text.size() + text.size() / 4 + 16; }

}  // namespace velltax::commands
