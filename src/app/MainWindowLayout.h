#pragma once

#include "ControlTable.h"

#include <QString>

class QWidget;

// Creates every control of the main window with its name, kind, caption,
// place, size, visibility and enabled state. Behaviour is wired elsewhere.
void buildMainWindowControls(QWidget *window);

// Creates the rows' controls on window in table order. Returns an empty string,
// or what is wrong with the first row that cannot be built.
QString buildControls(QWidget *window, std::span<const ControlRow> rows);

// Client area of the main window: fixed, 687 pixels high.
inline constexpr int MainClientWidth = 996;
inline constexpr int MainClientHeight = 687;
