/*
 * Wraps two GDK X11 calls so that the X11 headers are included in this file only.
 */
#include "X11Window.h"

#include <gdk/x11/gdkx.h>

namespace uitest {

bool isX11Display(GdkDisplay* display) { return GDK_IS_X11_DISPLAY(display); }

unsigned long x11WindowOf(GdkSurface* surface) { return gdk_x11_surface_get_xid(surface); }

}  // namespace uitest
