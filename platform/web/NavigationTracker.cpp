#include "NavigationTracker.h"

namespace web {

foundation::NSErrorPtr NavigationTracker::cancelledError() {
  // Domain and code as the engine gives a cancelled load, so delegates see one kind of error.
  return std::make_shared<foundation::NSError>("WebKitNetworkError", 302, "Load request cancelled");
}

std::optional<NavigationEnd> NavigationTracker::requestStarted(std::shared_ptr<WKNavigation> navigation) {
  std::optional<NavigationEnd> end;
  if (requested_) end = NavigationEnd{NavigationEnd::Kind::FailedProvisional, requested_, cancelledError()};
  requested_ = std::move(navigation);
  return end;
}

std::optional<NavigationEnd> NavigationTracker::loadChanged(LoadEvent event) {
  switch (event) {
    case LoadEvent::Started: {
      std::optional<NavigationEnd> end;
      // A start with a navigation still under way means the engine dropped that one.
      if (current_)
        end = NavigationEnd{committed_ ? NavigationEnd::Kind::Failed : NavigationEnd::Kind::FailedProvisional,
                            current_, cancelledError()};
      // A start nobody asked for is a navigation from inside the page (a followed link).
      current_ = requested_ ? std::move(requested_) : std::make_shared<WKNavigation>();
      requested_.reset();
      committed_ = false;
      return end;
    }
    case LoadEvent::Redirected:
      return std::nullopt;
    case LoadEvent::Committed:
      committed_ = true;
      return std::nullopt;
    case LoadEvent::Finished: {
      // A failed navigation's own finish comes after its failure, which has been reported.
      if (!current_) return std::nullopt;
      NavigationEnd end{NavigationEnd::Kind::Finished, std::move(current_), nullptr};
      current_.reset();
      return end;
    }
  }
  return std::nullopt;
}

std::optional<NavigationEnd> NavigationTracker::loadFailed(LoadEvent event, foundation::NSErrorPtr error) {
  std::shared_ptr<WKNavigation> navigation = current_ ? std::move(current_) : std::move(requested_);
  current_.reset();
  if (!navigation) navigation = std::make_shared<WKNavigation>();
  const bool contentArrived = committed_ && event != LoadEvent::Started && event != LoadEvent::Redirected;
  committed_ = false;
  return NavigationEnd{contentArrived ? NavigationEnd::Kind::Failed : NavigationEnd::Kind::FailedProvisional,
                       std::move(navigation), std::move(error)};
}

bool NavigationTracker::isLoading() const { return requested_ || current_; }

}  // namespace web
