#pragma once

#include <QString>

// Desktop launcher files (freedesktop ".desktop"), the Linux form of a desktop
// shortcut: its target is the program of the Exec= line, its working folder Path=.
namespace DesktopLauncher {

// The program a launcher file starts (first word of Exec=, quotes removed),
// or an empty text when the file is not a launcher.
QString readTarget(const QString &launcherPath);

// Writes a launcher file; true on success. The file gets the executable bit,
// which desktops require before they trust a launcher.
bool create(const QString &launcherPath, const QString &name, const QString &target, const QString &workingDirectory);

// The first "*.desktop" file of the folder whose target is the program, or an empty text.
QString findFor(const QString &folder, const QString &target);

// Makes sure the desktop has a launcher for the program: when none of the
// folder's launchers starts it, "title.desktop" is created (replacing a file of
// that name). Returns the launcher's path, or an empty text on failure.
QString ensure(const QString &folder, const QString &title, const QString &target, const QString &workingDirectory);

// The launcher file a title gets in the folder.
QString pathFor(const QString &folder, const QString &title);

// Sets the Name= of a launcher's entry; true on success.
bool renameEntry(const QString &launcherPath, const QString &name);

// The desktop's launcher follows a new title: the program's existing launcher
// is renamed to "title.desktop" (never a second one beside it); with none, one
// is created. A file of the new name that is not the program's is left alone
// and the old launcher kept. Returns the launcher's path, or an empty text.
QString follow(const QString &folder, const QString &title, const QString &target, const QString &workingDirectory);

} // namespace DesktopLauncher
