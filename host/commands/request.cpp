#include "commands/request.h"

#include <cstring>

#include "base/large_buffer.h"
#include "base/text.h"
#include "commands/json_text.h"

namespace velltax::commands {

namespace {

// A reader for objects whose values are texts or objects of texts, with nlohmann's rules for
// what it accepts. Whatever else it meets (numbers, literals, lists, deeper nesting, repeated
// keys, a byte-order mark, a fault) makes it give up, and the general parser decides.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  std::optional<nlohmann::json> message() {
    skip_space();
    auto top = object(true);
    if (!top) return std::nullopt;
    skip_space();
    if (p_ != end_) return std::nullopt;
    return top;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool eat(unsigned char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  std::optional<nlohmann::json> object(bool nested_allowed) {
    if (!eat('{')) return std::nullopt;
    nlohmann::json result = nlohmann::json::object();
    if (eat('}')) return result;
    do {
      skip_space();
      std::string key;
      if (!string(key) || !eat(':')) return std::nullopt;
      // nlohmann keeps the last of repeated keys; rare enough to leave to it.
      if (result.contains(key)) return std::nullopt;
      skip_space();
      if (p_ == end_) return std::nullopt;
      if (*p_ == '"') {
        std::string value;
        if (!string(value)) return std::nullopt;
        result.emplace(std::move(key), std::move(value));
      } else if (*p_ == '{' && nested_allowed) {
        auto inner = object(false);
        if (!inner) return std::nullopt;
        result.emplace(std::move(key), std::move(*inner));
      } else {
        return std::nullopt;
      }
    } while (eat(','));
    if (!eat('}')) return std::nullopt;
    return result;
  }

  static int hex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u", or -1.
  long code_unit() {
    if (end_ - p_ < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex(p_[i]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    p_ += 4;
    return v;
  }

  static void put_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // The first quote from p_ on that no backslash escapes, or end_.
  const unsigned char* closing_quote() const {
    const unsigned char* q = p_;
    while (const void* found = std::memchr(q, '"', static_cast<size_t>(end_ - q))) {
      q = static_cast<const unsigned char*>(found);
      size_t backslashes = 0;
      while (q - backslashes > p_ && q[-1 - static_cast<long>(backslashes)] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return q;
      ++q;
    }
    return end_;
  }

  // A JSON string at p_ (which is at its opening quote), decoded into `out`.
  bool string(std::string& out) {
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    // The decoded text is never longer than its JSON form: room for that up front, so that a
    // large text is decoded into place without the string growing (and copying) on the way.
    base::reserve_large(out, static_cast<size_t>(closing_quote() - p_));
    const unsigned char* run = p_;
    auto flush = [&] { out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run)); };
    for (;;) {
      p_ = next_json_special(p_, end_);
      if (p_ == end_) return false;
      unsigned char c = *p_;
      if (c == '"') {
        flush();
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        long n = base::utf8_sequence(p_, end_);
        if (n < 0) return false;
        p_ += n;
        continue;
      }
      flush();  // at a backslash
      if (++p_ == end_) return false;
      unsigned char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          long unit = code_unit();
          if (unit < 0) return false;
          unsigned long cp = static_cast<unsigned long>(unit);
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a lone low surrogate
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            long low = code_unit();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<unsigned long>(low - 0xDC00);
          }
          put_utf8(out, cp);
          break;
        }
        default:
          return false;
      }
      run = p_;
    }
  }
};

}  // namespace

namespace {

// How a name argument is called in the refusal of a NUL in it.
std::string name_label(const std::string& key) {
  static const std::pair<const char*, const char*> labels[] = {
      {"path", "Path"},
      {"inputFileName", "Input file name"},
      {"solverName", "Solver name"},
      {"otsRoot", "OpenTaxSolver folder"},
      {"formDataName", "PDF form data name"},
      {"outputPath", "Output path"},
      {"templatePath", "Template path"},
      {"folder", "Folder"},
      {"fileName", "File name"},
      {"startPath", "Start folder"},
      {"name", "File name"},
  };
  for (const auto& [k, label] : labels) {
    if (key == k) return label;
  }
  return key;
}

base::Result<void> free_of_nul(const nlohmann::json& value, const std::string& key) {
  if (value.is_string()) {
    if (value.get_ref<const std::string&>().find('\0') == std::string::npos) return {};
    return base::Failure{name_label(key) + " must not contain a NUL character.", base::ErrorKind::invalid};
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A file's text may hold NUL like any other character.
      if (it.key() == "content" || it.key() == "text") continue;
      if (auto named = free_of_nul(it.value(), it.key()); !named) return named;
    }
  }
  if (value.is_array()) {
    for (const auto& item : value) {
      if (auto named = free_of_nul(item, key); !named) return named;
    }
  }
  return {};
}

}  // namespace

base::Result<void> names_free_of_nul(const nlohmann::json& args) { return free_of_nul(args, ""); }

std::optional<nlohmann::json> read_plain_message(std::string_view message) {
  return PlainReader(message).message();
}

std::optional<Request> read_request(std::string_view message) {
  nlohmann::json parsed;
  if (auto plain = read_plain_message(message)) {
    parsed = std::move(*plain);
  } else {
    parsed = nlohmann::json::parse(message, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
  }
  if (!parsed.is_object()) return std::nullopt;
  auto command = parsed.find("command");
  auto args = parsed.find("args");
  if (command == parsed.end() || !command->is_string() || args == parsed.end() || !args->is_object())
    return std::nullopt;
  return Request{std::move(command->get_ref<std::string&>()), std::move(*args)};
}

}  // namespace velltax::commands
