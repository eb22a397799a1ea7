#pragma once
// Turns the engine's load events into navigations and their ends. Knows nothing of WebKit: the
// web view feeds it the events and delivers the ends it returns to the delegate.
#include <memory>
#include <optional>

#include "foundation/NSError.h"
#include "web/WKNavigation.h"

namespace web {

/// The load events of the engine, in the order a successful load gives them.
enum class LoadEvent { Started, Redirected, Committed, Finished };

/// How a navigation ended, for the delegate.
struct NavigationEnd {
  enum class Kind { Finished, Failed, FailedProvisional };
  Kind kind;                                   ///< which delegate callback applies
  std::shared_ptr<WKNavigation> navigation;    ///< the navigation that ended
  foundation::NSErrorPtr error;                ///< why it failed; empty when it finished
};

class NavigationTracker {
 public:
  /// A load asked for by the program; the next start belongs to it. A navigation it replaces
  /// before that one has begun ends here as cancelled.
  std::optional<NavigationEnd> requestStarted(std::shared_ptr<WKNavigation> navigation);
  /// A load event of the main frame.
  std::optional<NavigationEnd> loadChanged(LoadEvent event);
  /// A failed load; `event` is the last load event before the failure.
  std::optional<NavigationEnd> loadFailed(LoadEvent event, foundation::NSErrorPtr error);

  /// True while a navigation is asked for or under way.
  bool isLoading() const;

  /// The error given to a navigation that another one replaced.
  static foundation::NSErrorPtr cancelledError();

 private:
  std::shared_ptr<WKNavigation> requested_;  // asked for, not started yet
  std::shared_ptr<WKNavigation> current_;    // started, not ended yet
  bool committed_ = false;                   // current_'s content has begun to arrive
};

}  // namespace web
