#pragma once
// A value, or the one line of English that says why there is none with the kind of failure it is.
// The text is the user's sentence, shown as it is; the kind lets a caller (and the page, through
// its stable code) decide what to do without reading the sentence.
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velltax::base {

enum class ErrorKind {
  failed,             // none of the below
  not_found,          // no such file or folder
  permission_denied,  // the system refused access
  exists,             // something is already there
  too_large,          // over a size limit
  invalid,            // the request itself is wrong: an argument, a name, a path
  busy,               // something else holds what is needed
  changed,            // the file is not the version the page holds
  stopped,            // ended on the user's request or a time limit
};

// The kind's stable code on the command channel: "not_found", "permission_denied", ...
std::string_view error_code(ErrorKind kind);

// The kind of a system error number.
ErrorKind error_kind_of(int error_number);

struct Failure {
  std::string text;
  ErrorKind kind = ErrorKind::failed;
};

// The failure told after the caller's own words ("Could not run solver x: " + the reason), of its kind.
inline Failure with_stem(std::string stem, const Failure& reason) { return {std::move(stem) + reason.text, reason.kind}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const Failure& failure() const { return std::get<1>(v_); }
  const std::string& error() const { return failure().text; }
  ErrorKind kind() const { return failure().kind; }

 private:
  std::variant<T, Failure> v_;
};

// Done, or the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *failure_; }
  const std::string& error() const { return failure_->text; }
  ErrorKind kind() const { return failure_->kind; }

 private:
  std::optional<Failure> failure_;
};

inline std::string_view error_code(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::not_found: return "not_found";
    case ErrorKind::permission_denied: return "permission_denied";
    case ErrorKind::exists: return "exists";
    case ErrorKind::too_large: return "too_large";
    case ErrorKind::invalid: return "invalid";
    case ErrorKind::busy: return "busy";
    case ErrorKind::changed: return "changed";
    case ErrorKind::stopped: return "stopped";
    case ErrorKind::failed: break;
  }
  return "failed";
}

inline ErrorKind error_kind_of(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorKind::permission_denied;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorKind::exists;
    case EFBIG:
    case E2BIG:
    case ENAMETOOLONG:
      return ErrorKind::too_large;
    case EINVAL:
    case ELOOP:
    case EISDIR:
      return ErrorKind::invalid;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return ErrorKind::busy;
    default:
      return ErrorKind::failed;
  }
}

}  // namespace velltax::base
