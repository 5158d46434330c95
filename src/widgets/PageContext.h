#pragma once

#include <QString>

class Clock;
class FileDialogs;
class HintLine;
class MessageBoxes;
class RecordDatabaseSession;
class SettingsStore;
class QWidget;
struct ProcessValues;

// What the main window hands every page's controller: the window its controls
// are found under, the values the pages share, the settings store, the record
// database session, the hint line and the seams that tests replace. The main
// window owns everything these point to.
struct PageContext {
    QWidget *window = nullptr;
    ProcessValues *values = nullptr;
    const SettingsStore *settings = nullptr;
    RecordDatabaseSession *database = nullptr;
    MessageBoxes *messages = nullptr;
    FileDialogs *files = nullptr;
    const Clock *clock = nullptr;
    HintLine *hint = nullptr;
    QString desktopFolder;
    QString documentsFolder;
    // The program's file name in the run directory, which desktop launchers start.
    QString programFileName;
};
