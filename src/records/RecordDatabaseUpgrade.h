#pragma once

#include <QString>

class RecordEngine;

// Brings a record database of an older field layout to the current one. The
// old file is first copied beside itself (".bak", numbered when one exists);
// the change itself is one transaction, so a failure or a crash half-way
// leaves the file as it was.
class RecordDatabaseUpgrade {
public:
    struct Result {
        bool ok = false;
        bool copied = false; // rebuilt in the current layout, not only renamed
        QString backupPath;
        QString error;
    };

    // The database open under `alias` has 科别 or 住址, or lacks 地址标识.
    static bool isNeeded(RecordEngine &engine, const QString &alias);
    static QString backupPathFor(const QString &databasePath);
    // Keeps the file at `databasePath` beside itself under backupPathFor's
    // name, given in `backupPath`. When the file is about to be replaced by a
    // rename (`replacedAfter`), a second name for it is enough; elsewhere, and
    // where the disk has no links, it is copied. False leaves no backup.
    static bool keepOldFile(const QString &databasePath, bool replacedAfter, QString *backupPath);

    // `databasePath` is open under `alias`; `sortPath` is the scratch file the
    // new layout is built in (deleted afterwards). Leaves `alias` current.
    static Result run(RecordEngine &engine, const QString &alias, const QString &databasePath, const QString &sortPath);
};
