#pragma once
// One navigation of a web view: the token loadRequest returns and the delegate's callbacks carry.
#include "foundation/NSObject.h"

namespace web {

/// Identifies one navigation from its start to its end; it carries no data of its own.
class WKNavigation : public foundation::NSObject {};

}  // namespace web
