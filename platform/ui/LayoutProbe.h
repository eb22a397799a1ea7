#pragma once
// Where the window's named widgets and grid cells sit, written to a file for automated tests
// that click with a real pointer (VANTREL_LAYOUT_FILE).
namespace ui {

class UIWindow;

/// When VANTREL_LAYOUT_FILE names a file, keeps it up to date with one line per widget that has
/// a storyboard id ("tempoSlider x y width height") and per visible grid cell
/// ("cell:<item> x y width height"), in window coordinates, and the number of items of each
/// grid ("items <count> 0 0 0"). Once a frame has been drawn with the screen on top and the
/// positions have stopped moving, the file also says "complete <screen> 0 0 0", where <screen>
/// counts the screens shown so far (1 for the first); the line goes while a new screen comes.
/// Does nothing when the variable is unset.
void startLayoutProbeIfRequested(UIWindow& window);

}  // namespace ui
