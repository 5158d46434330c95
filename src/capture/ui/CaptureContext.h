#pragma once

#include <QString>

class Clock;
class HintLine;
class MessageBoxes;
class QWidget;
class SettingsStore;
struct ProcessValues;

// What the capture controls take from the main window that owns them.
struct CaptureContext {
    QWidget *window = nullptr;
    ProcessValues *values = nullptr;
    const SettingsStore *settings = nullptr;
    MessageBoxes *messages = nullptr;
    const Clock *clock = nullptr;
    HintLine *hint = nullptr;
    QString desktopFolder;
};
