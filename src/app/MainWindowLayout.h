#pragma once

class QWidget;

// Creates every control of the main window with its name, kind, caption,
// place, size, visibility and enabled state. Behaviour is wired elsewhere.
void buildMainWindowControls(QWidget *window);

// Client area of the main window: fixed, 687 pixels high.
inline constexpr int MainClientWidth = 996;
inline constexpr int MainClientHeight = 687;
