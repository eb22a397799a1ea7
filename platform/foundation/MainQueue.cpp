#include "MainQueue.h"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace foundation {

namespace {

gboolean runOnce(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  // An exception must not unwind through GLib's C frames: report it and carry on.
  try {
    (*work)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel: main-queue task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vantrel: main-queue task failed with an unknown exception\n");
  }
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void dispatchMain(std::function<void()> work) {
  if (!work) return;
  g_idle_add_full(G_PRIORITY_DEFAULT, &runOnce, new std::function<void()>(std::move(work)), &destroy);
}

void drainMainQueue() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace foundation
