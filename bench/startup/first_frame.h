#pragma once
// How both start-up programs (the bench build of Velltax and the baseline window) report
// their first frame, so that the two figures are taken the same way:
//   after the page has loaded, a script waits frame by frame until `ready_expression` holds,
//   lets that frame render, and answers; the program then prints
//     first-frame <CLOCK_MONOTONIC nanoseconds>
//   on standard output and ends once its standard input closes (the runner reads the
//   memory of the program and its web processes in between).
// On failure it prints "first-frame-failed <reason>" and exits with status 1.
#include <webkit2/webkit2.h>

namespace velltax::bench {

// `failure_expression` is a script expression giving a non-empty text when the page shows
// that it cannot get ready (an error banner); it is checked at every frame as well.
void report_first_frame(WebKitWebView* view, const char* ready_expression, const char* failure_expression);

}  // namespace velltax::bench
