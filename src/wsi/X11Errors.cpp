#include "wsi/X11Errors.hpp"

#include <dlfcn.h>

#include "base/Log.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace ovra::wsi {

namespace {
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Xlib calls the handler with the display locked, on the thread that made
// the request: the previous handler is written once, before any request
// could fail.
ErrorHandler gPrevious = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    spdlog::warn("X11: request {} named window {:#x}, which is gone; ignored.", error->request_code,
                 error->resourceid);
    return 0;
  }
  return gPrevious != nullptr ? gPrevious(display, error) : 0;
}
} // namespace

void tolerateGoneWindowErrors() {
  // SDL loads Xlib itself, at run time: take the library it loaded, if any,
  // rather than bring in one of our own.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) {
    return;
  }
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) {
    const ErrorHandler previous = set(onXError);
    if (previous != onXError) {
      gPrevious = previous;
    }
  }
  dlclose(xlib);
}

} // namespace ovra::wsi
