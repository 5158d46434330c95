#pragma once

#include "FileLock.h"

#include <QString>

// Keeps a second copy of the program from running: an exclusive flock on an
// always-empty lock file. The kernel drops the lock when the process ends, so
// a crashed copy never leaves a stale lock behind.
class SingleInstanceLock {
public:
    // The lock file: "lumsono.txt" in the folder named by the variable "temp",
    // or in the system temporary folder when that is not set.
    static QString defaultPath();

    // True when this process now holds the lock; false when another holds it
    // or the file cannot be created.
    bool acquire(const QString &path);

private:
    FileLock m_lock;
};
