#pragma once
// How both start-up programs (the bench build of Velltax and the baseline window) report
// their first frame, so that the two figures are taken the same way:
//   after the page has loaded, a script waits frame by frame until `ready_expression` holds,
//   lets that frame render, and answers; the program then prints
//     first-frame <CLOCK_MONOTONIC nanoseconds> committed=<ns> loaded=<ns> dom-content-loaded=<ms>
//       load=<ms> first-paint=<ms> frame=<ms>
//   on standard output: when the page was committed and when it had loaded, and any events
//   noted with note_first, on the same clock; then the page's own timings in milliseconds from
//   its navigation start (-1 when it has none) and ends once its standard input closes (the runner reads the
//   memory of the program and its web processes in between).
// On failure it prints "first-frame-failed <reason>" and exits with status 1.
#include <webkit2/webkit2.h>

namespace velltax::bench {

// Notes the monotonic time of the first `name` event (a name without spaces); the first-frame
// line then holds " <name>=<ns>" after the load times.
void note_first(const char* name);

// `failure_expression` is a script expression giving a non-empty text when the page shows
// that it cannot get ready (an error banner); it is checked at every frame as well.
void report_first_frame(WebKitWebView* view, const char* ready_expression, const char* failure_expression);

}  // namespace velltax::bench
