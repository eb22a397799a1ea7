// Process entry: hands control to the application main with the delegate's class name.
#include "AppDelegate.h"
#include "foundation/ClassRegistry.h"
#include "ui/UIApplication.h"

int main(int argc, char** argv) {
  ui::UIApplicationMain(argc, argv, std::nullopt, foundation::NSStringFromClass<AppDelegate>());
  return 0;
}
