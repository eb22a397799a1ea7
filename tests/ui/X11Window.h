#pragma once
// The X11 side of a GTK surface, kept apart: Xlib's macros clash with C++ test headers.
typedef struct _GdkSurface GdkSurface;
typedef struct _GdkDisplay GdkDisplay;

namespace uitest {

/// Whether the display is an X11 one.
bool isX11Display(GdkDisplay* display);
/// The X window of a surface on an X11 display.
unsigned long x11WindowOf(GdkSurface* surface);

}  // namespace uitest
