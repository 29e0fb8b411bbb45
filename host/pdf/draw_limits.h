#pragma once
// The bounds of drawing one PDF page, and how the drawing program ends.
#include <cstdint>

namespace velltax::pdf {

// The most memory the drawing of one page may take, decoded images and the page's image among them,
// and the longest it may take.
struct DrawLimits {
  int64_t memory_bytes = int64_t{1} << 30;
  int seconds = 20;
};
// AddressSanitizer maps terabytes of shadow memory before main: under it no address-space limit
// can be set, and the drawing program draws without one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryLimitHolds = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryLimitHolds = false;
#else
inline constexpr bool kMemoryLimitHolds = true;
#endif
#else
inline constexpr bool kMemoryLimitHolds = true;
#endif

// The most pages a PDF may have to be shown: a tax form has a few dozen, and a page tree of
// hundreds of thousands takes seconds and hundreds of MiB just to walk.
inline constexpr int kMaxPdfPages = 10000;

// The drawing program's first argument when it is asked for the pages' sizes instead of a drawing.
inline constexpr const char* kSizesArgument = "--sizes";

// Exit statuses of the drawing program beyond 0 (the PNG on standard output).
inline constexpr int kDrawRefused = 2;  // its standard output holds the failure text
inline constexpr int kDrawOutOfMemory = 3;
inline constexpr int kTooManyPages = 4;  // its standard output holds the failure text

}  // namespace velltax::pdf
