#pragma once
// The keys the application stores its settings under.

/// The name of the loop last started; cleared by Stop, at launch and at quit.
inline constexpr const char* kFileNameActiveKey = "fileNameActive";
