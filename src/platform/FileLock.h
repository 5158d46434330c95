#pragma once

#include <QString>

// An exclusive flock on a lock file. A second holder, in this or another
// process, is refused at once; the kernel drops the lock when the holder dies,
// so a crash never leaves a stale lock. The file itself stays. Symbolic links
// are not followed: lock files often sit in shared folders, where a planted
// link must not make us create or truncate another file. Nor is anything but
// a regular file used: the open never waits (a FIFO planted there would keep
// it waiting for a writer for ever), and a FIFO, device or folder is refused.
class FileLock {
public:
    enum class Outcome { Acquired, Busy, Unavailable, NotAFile };
    // What to do with a lock file that exists but that this user may not write.
    enum class ReadOnlyFile { Refuse, Lock };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Busy when another holder has the lock; Unavailable when the file can
    // neither be created nor opened; NotAFile when something other than a
    // regular file has the name. A lock already held is released first.
    // `createMode` is the permission of a new lock file, before the umask.
    Outcome acquire(const QString &path, int createMode, ReadOnlyFile readOnly);
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
