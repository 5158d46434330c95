/*
 * Sends encoded DICOM objects to the archive through the helper child and collects a result for
 * each object. send writes every object to a temporary file, sizes the deadline from their total
 * bytes, and runs the child with the file paths after the common arguments. In the child, sendHere
 * decodes the files, opens one association with the PDF and secondary capture contexts, and stores
 * each object, saying stored or refused by index. send then maps those lines back onto positions
 * in the caller's list.
 */
#include "StoreSender.h"

#include "DicomAssociation.h"
#include "DicomChild.h"
#include "DicomNetwork.h"
#include "StudyObjects.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each class is proposed with both little-endian transfer syntaxes; an object of any other class
// is refused on its own.
const QList<QByteArray> SopClasses = {UID_EncapsulatedPDFStorage, UID_SecondaryCaptureImageStorage};

} // namespace

namespace StoreSender {

int deadlineSeconds(qint64 bytes)
{
    // 30 s plus 2 s per whole MiB, counting at most 600 MiB: 5 MiB gives 40 s, and anything from
    // 600 MiB up gives 1230 s.
    return 30 + int(std::min<qint64>(bytes / (1024 * 1024), 600) * 2);
}

void sendHere(const DicomPeer &archive, const QString &ownAeTitle, const QStringList &paths, int timeoutSeconds,
              qint64 deadlineMs, const DicomChild::Say &say)
{
    // Indexes are positions in paths, which match positions in the caller's list.
    auto refused = [&say](size_t i, const QString &why) { say({{u"index"_s, int(i)}, {u"refused"_s, why}}); };
    auto finish = [&say](const QString &error) {
        if (!error.isEmpty())
            say({{u"error"_s, error}});
        say({{u"done"_s, true}});
    };
    std::vector<std::unique_ptr<DcmFileFormat>> files;
    for (int i = 0; i < paths.size(); ++i) {
        QFile f(paths.at(i));
        QString error = u"DICOM对象无法读取"_s;
        // A file that cannot be opened or decoded keeps its slot as null, so later indexes still
        // line up, and it is refused before any connection.
        files.push_back(f.open(QIODevice::ReadOnly) ? StudyObjects::decode(f.readAll(), &error) : nullptr);
        if (!files.back())
            refused(size_t(i), error);
    }

    DicomAssociation scu(archive, ownAeTitle, timeoutSeconds, deadlineMs);
    QList<DicomAssociation::Context> contexts;
    for (const QByteArray &sopClass : SopClasses)
        contexts.append({sopClass, {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax}});
    // A failed open still ends with the error and then done; files refused above were already
    // reported.
    if (const QString error = scu.open(contexts); !error.isEmpty())
        return finish(error);

    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i])
            continue;
        // Checked between objects; a store already under way is bounded by boundNextWait instead.
        if (scu.overdue()) {
            finish(u"对方在限定时间内没有收完，连接已中止"_s);
            return scu.close(true);
        }
        DcmDataset *dataset = files[i]->getDataset();
        OFString sopClass;
        dataset->findAndGetOFString(DCM_SOPClassUID, sopClass);
        // Zero means the peer accepted no context for that class.
        const T_ASC_PresentationContextID context = scu.findPresentationContextID(sopClass, "");
        if (context == 0) {
            refused(i, u"对方不接受此类对象："_s + QString::fromLatin1(sopClass.c_str()));
            continue;
        }
        Uint16 status = 0;
        scu.boundNextWait();
        // A network failure ends the whole send, because the association may be broken; objects
        // after it get no line.
        const OFCondition cond = scu.sendSTORERequest(context, OFFilename(), dataset, status);
        if (cond.bad()) {
            finish(DicomAssociation::reason(cond));
            return scu.close(true);
        }
        // Success, or a warning that the archive kept the object all the same.
        if (status == STATUS_Success || (status & 0xf000) == 0xb000)
            say({{u"index"_s, int(i)}, {u"stored"_s, true}});
        else
            refused(i, u"对方拒收，状态 0x"_s + QString::number(status, 16).toUpper());
    }
    // Done is said before the release, so a peer that never answers the release is cut off by the
    // parent.
    finish({});
    scu.close();
}

Outcome send(const DicomPeer &archive, const QString &ownAeTitle, const QList<QByteArray> &objects,
             int timeoutSeconds, const std::atomic<bool> *stop)
{
    Outcome outcome;
    if (const QString problem = archive.problem(); !problem.isEmpty()) {
        outcome.error = problem;
        return outcome;
    }
    // The folder and its files are removed when it goes out of scope, after the child has ended.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        outcome.error = u"临时文件夹无法建立"_s;
        return outcome;
    }
    qint64 bytes = 0;
    QStringList arguments;
    for (int i = 0; i < objects.size(); ++i) {
        const QString path = folder.filePath(QString::number(i) + u".dcm"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(objects.at(i)) != objects.at(i).size()) {
            outcome.error = u"临时文件无法写入"_s;
            return outcome;
        }
        bytes += objects.at(i).size();
        arguments << path;
    }
    const int deadline = deadlineSeconds(bytes);
    // The peer and wait arguments come first, then one path per object, in the caller's order.
    arguments = DicomNetwork::childArguments("store", archive, ownAeTitle, timeoutSeconds, deadline) + arguments;
    const DicomChild::Result r = DicomChild::run(arguments, deadline * 1000 + DicomNetwork::ChildGraceMs, stop);
    QSet<int> known;
    for (const QJsonObject &line : r.lines) {
        const int index = line.value(u"index"_s).toInt(-1);
        if (line.contains(u"error"_s))
            outcome.error = line.value(u"error"_s).toString();
        // A line with an error but no index stops here, after its error is taken; a repeated index
        // is counted only the first time.
        if (index < 0 || index >= objects.size() || known.contains(index))
            continue;
        known.insert(index);
        if (line.contains(u"stored"_s)) {
            outcome.stored.append(index);
        } else if (line.contains(u"refused"_s)) {
            outcome.refusedIds.append(index);
            outcome.refused.append(line.value(u"refused"_s).toString());
        }
    }
    // A child that ended without saying done and reported no error of its own gives run's failure
    // sentence; objects it had already reported as stored still count.
    if (!r.finished && outcome.error.isEmpty())
        outcome.error = r.failure;
    return outcome;
}

} // namespace StoreSender
