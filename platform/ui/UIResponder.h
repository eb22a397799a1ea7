#pragma once
#include "foundation/NSObject.h"

namespace ui {
/// Base of objects that take part in the application's event handling.
class UIResponder : public foundation::NSObject {};
}  // namespace ui
