// Work that must wait until a new top-level window is on screen: the command line's files are
// entered once the window has painted, so that it shows the note of the file being read.
#pragma once

#include <QWidget>
#include <functional>

// Runs then once, on window's thread, after window (shown already) was first exposed and
// painted, or after at most waitMs when no exposure comes (a window started minimised).
void whenShown(QWidget &window, std::function<void()> then, int waitMs = 500);
