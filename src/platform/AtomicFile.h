#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content all at once: the bytes go to a new file beside
// it, which is synced and renamed over the old one. A write that fails
// part-way (full disk, file-size limit) leaves the old file as it was and
// returns false. QSaveFile is not used: it reports a short write as success.
//
// The new file has no name while it is written (O_TMPFILE) where the file
// system allows, so a process killed half-way leaves nothing behind; it is
// named only for the moment before the rename. Elsewhere it is a hidden
// ".<name>.XXXXXX" beside the target, locked while written, which the next
// write of the same target removes once no one holds its lock.
namespace AtomicFile {

bool write(const QString &path, const QByteArray &bytes);

// fsync of a file or folder (after a rename, its folder); false when it could not be done.
bool syncToDisk(const QString &path);

// Removes the hidden new files beside `target` that a killed write left:
// regular files named ".<target's name>.XXXXXX" that no running process
// holds locked. Returns how many were removed.
int removeLeftovers(const QString &target);

// A new file for `target`, made by a writer that needs a path to open (a
// library): writePath() opens the same file for as long as this object
// lives. commit() syncs it and renames it over the target; without a commit
// the file is gone with the object.
class PendingFile {
public:
    explicit PendingFile(const QString &target, int mode = 0644);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // False with errno set when the folder takes no new file.
    bool open();
    QString writePath() const { return m_writePath; }
    // False with errno set; the target is then as it was.
    bool commit();
    void discard();
    int fd() const { return m_fd; }

private:
    QString m_target;
    int m_mode;
    int m_fd = -1;
    bool m_anonymous = false;
    QByteArray m_hiddenName; // the named form's path
    QString m_writePath;
};

} // namespace AtomicFile
