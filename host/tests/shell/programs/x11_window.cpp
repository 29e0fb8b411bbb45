// What the end-to-end tests need of the X display that a window manager would otherwise give:
//   velltax_test_x11_window titles   prints the title of each top-level window, one a line
//   velltax_test_x11_window close    asks each top-level window titled "...Velltax" to close, as
//                                    a window manager's close button does (WM_DELETE_WINDOW)
// The display is $DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string title_of(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  XQueryTree(d, root, &root, &parent, &children, &n);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (unsigned int i = 0; i < n; ++i) {
    std::string title = title_of(d, children[i]);
    if (title.empty()) continue;
    if (std::strcmp(argv[1], "titles") == 0) std::printf("%s\n", title.c_str());
    if (std::strcmp(argv[1], "close") == 0 && title.ends_with("Velltax")) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = children[i];
      e.xclient.message_type = protocols;
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(delete_window);
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, children[i], False, NoEventMask, &e);
    }
  }
  if (children) XFree(children);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
