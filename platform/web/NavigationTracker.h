#pragma once
// Turns the engine's load events into navigations and their ends. Knows nothing of WebKit: the
// web view feeds it the events and delivers the ends it returns to the delegate.
//
// After a failed load the engine shows an error page of its own, which goes through the same
// load events as any page. The tracker recognises that load and reports nothing for it: the
// failure has been reported already and the error page is not a navigation of anyone's.
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  /// A load event of the main frame, with the address the view shows at that moment.
  std::optional<NavigationEnd> loadChanged(LoadEvent event, const std::string& uri);
  /// A failed load of `failingUri`; `errorPageFollows` when the engine will now load its error
  /// page for that address.
  std::optional<NavigationEnd> loadFailed(LoadEvent event, const std::string& failingUri,
                                          foundation::NSErrorPtr error, bool errorPageFollows);

  /// True while a navigation is asked for or under way, or its error page is still loading.
  bool isLoading() const;
  /// True while the engine's error page, not a navigation, is loading.
  bool isLoadingErrorPage() const { return errorPage_ != ErrorPage::None; }

  /// The error given to a navigation that another one replaced.
  static foundation::NSErrorPtr cancelledError();

 private:
  enum class ErrorPage { None, Expected, Loading };

  std::shared_ptr<WKNavigation> requested_;  // asked for, not started yet
  std::shared_ptr<WKNavigation> current_;    // started, not ended yet
  bool committed_ = false;                   // current_'s content has begun to arrive
  ErrorPage errorPage_ = ErrorPage::None;
  std::string errorPageUri_;                 // the error page shows under the failed address
};

}  // namespace web
