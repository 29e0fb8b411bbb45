/* Start-up of a program that reports nothing itself (MiniBrowser): prints "ready" once it
 * watches the display, then "mapped <CLOCK_MONOTONIC nanoseconds>" when the first top-level
 * window appears (under Xvfb with no window manager, a child of the root window is mapped),
 * and exits. Exits with status 1 when the display cannot be opened. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display) && !event.xmap.override_redirect) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      printf("mapped %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fflush(stdout);
      break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
