#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Every conversation with a DICOM peer runs in a child process, the helper
// program "chengying-dicom" beside the workstation. The toolkit reads
// whatever a peer sends into memory with recursion that has no bound (DCMTK
// 3.6.7 has no limit on sequence nesting: 10,000 nested sequences overflow
// the stack), and its socket writes can block without a timeout; in a child
// a crash or a hang is only a failed request, and the child is killed at its
// deadline or when the workstation closes, so no network work ever holds the
// workstation's process.
//
// The child says what happens as lines of JSON on its output, then
// {"done":true} before it closes the association (an abort waits for the peer
// to hang up, and a hostile peer never does: the child is killed a second
// after "done"). Lines before a crash still count (the objects an archive
// took, the worklist entries read).
namespace DicomChild {

struct Result {
    QList<QJsonObject> lines; // in order, without the end line
    bool finished = false;    // the child said it was done
    bool stopped = false;     // the caller asked it to stop
    bool overdue = false;     // killed at the deadline
    QString failure;          // why it did not finish, in Chinese (empty when finished)
};

// The helper program: beside the running program, else where the build made it.
QString program();

// Runs the helper with `arguments` and waits at most `deadlineMs` (then the
// child is killed), checking `stop` every 50 ms (then too). Blocks; run it
// off the window's thread.
Result run(const QStringList &arguments, int deadlineMs, const std::atomic<bool> *stop);

// In the child: writes one line of JSON to the output at once.
void say(const QJsonObject &line);
using Say = std::function<void(const QJsonObject &)>;

} // namespace DicomChild
