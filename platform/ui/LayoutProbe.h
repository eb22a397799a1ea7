#pragma once
// Where the window's named widgets and grid cells sit, written to a file for automated tests
// that click with a real pointer (VANTREL_LAYOUT_FILE).
namespace ui {

class UIWindow;

/// When VANTREL_LAYOUT_FILE names a file, rewrites it a few times a second with one line per
/// widget that has a storyboard id ("tempoSlider x y width height") and per visible grid cell
/// ("cell:<item> x y width height"), in window coordinates, and the number of items of each
/// grid ("items <count> 0 0 0"). Does nothing otherwise.
void startLayoutProbeIfRequested(UIWindow& window);

}  // namespace ui
