#pragma once

#include "FileLock.h"

#include <QString>

// Keeps a second copy of the program from running: an exclusive flock on the
// lock file "lumsono.txt". The kernel drops the lock when the process ends,
// so a crashed copy never leaves a stale lock behind.
//
// The file sits in a folder of this user alone, never directly in a shared
// temporary folder: there another account could hold the lock, or plant a
// link or a file of its own, and so keep the workstation from starting.
class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,
        // Another copy holds the lock: the only reason to end silently.
        AlreadyRunning,
        // No lock could be had (folder not private, not creatable, ...): the
        // program starts anyway; errorString() says why.
        Unavailable,
    };

    // The private folder of this user: "chengying-<uid>" in the folder named
    // by the variable "temp", else in XDG_RUNTIME_DIR, else in the system
    // temporary folder.
    static QString defaultFolder();

    // Locks "lumsono.txt" in `folder`, creating the folder with mode 0700
    // first. The folder must be a real folder (not a link) that this user owns
    // and that no one else may enter or write. The lock file is never
    // truncated or otherwise written.
    Outcome acquire(const QString &folder);
    QString errorString() const { return m_error; }

private:
    FileLock m_lock;
    QString m_error;
};
