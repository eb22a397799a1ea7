#pragma once

namespace interapp {

/// The window edge where the connection panel is shown.
enum class ConnectionPanelPosition { Right = 0, Left = 1, Bottom = 2, Top = 3 };

}  // namespace interapp
