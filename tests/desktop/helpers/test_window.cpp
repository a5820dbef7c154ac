// A top-level X window with a chosen title, for the desktop tests. Copied under the name of the
// program it stands for (firefox, telegram-desktop, ...) so that its process carries that name.
//
//   test_window --title TEXT [--no-pid]
//
// --no-pid leaves _NET_WM_PID unset, as some programs do. The window stays until the process is
// killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void set_utf8_property(Display* display, Window window, const char* name,
                       const std::string& value) {
  Atom property = XInternAtom(display, name, False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string title;
  bool set_pid = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (std::strcmp(argv[i], "--no-pid") == 0) {
      set_pid = false;
    } else {
      std::fprintf(stderr, "usage: %s --title TEXT [--no-pid]\n", argv[0]);
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 320, 120, 1,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  set_utf8_property(display, window, "WM_NAME", title);
  set_utf8_property(display, window, "_NET_WM_NAME", title);
  if (set_pid) {
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, pid_atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  XMapWindow(display, window);
  XFlush(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
