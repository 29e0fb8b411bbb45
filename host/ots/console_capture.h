#pragma once
// One console stream of a solver, kept to a bounded size however much the solver writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velltax::ots {

// Keeps the first and the last `keep` bytes of a stream. Everything is taken in (so the writer
// never stalls); what falls between the two ends is only counted.
class ConsoleCapture {
 public:
  static constexpr size_t kDefaultKeep = size_t{1} << 20;

  explicit ConsoleCapture(size_t keep = kDefaultKeep) : keep_(keep) {}

  void append(std::string_view bytes);

  // The kept bytes; when some were left out, a line between the two ends says how many:
  // "\n[{N} bytes left out]\n".
  std::string text() const;

 private:
  size_t keep_;
  std::string head_, tail_;
  uint64_t left_out_ = 0;
};

}  // namespace velltax::ots
