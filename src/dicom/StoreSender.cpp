#include "StoreSender.h"

#include "DicomAssociation.h"
#include "StudyObjects.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QList<QByteArray> SopClasses = {UID_EncapsulatedPDFStorage, UID_SecondaryCaptureImageStorage};

} // namespace

namespace StoreSender {

Outcome send(const DicomPeer &archive, const QString &ownAeTitle, const QList<QByteArray> &objects,
             int timeoutSeconds)
{
    Outcome outcome;
    std::vector<std::unique_ptr<DcmFileFormat>> files;
    for (const QByteArray &bytes : objects) {
        QString error;
        files.push_back(StudyObjects::decode(bytes, &error));
        if (!files.back())
            outcome.refused.append(error);
    }

    DicomAssociation scu(archive, ownAeTitle, timeoutSeconds);
    QList<DicomAssociation::Context> contexts;
    for (const QByteArray &sopClass : SopClasses)
        contexts.append({sopClass, {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax}});
    outcome.error = scu.open(contexts);
    if (!outcome.error.isEmpty())
        return outcome;

    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i])
            continue;
        DcmDataset *dataset = files[i]->getDataset();
        OFString sopClass;
        dataset->findAndGetOFString(DCM_SOPClassUID, sopClass);
        const T_ASC_PresentationContextID context = scu.findPresentationContextID(sopClass, "");
        if (context == 0) {
            outcome.refused.append(u"对方不接受此类对象："_s + QString::fromLatin1(sopClass.c_str()));
            continue;
        }
        Uint16 status = 0;
        const OFCondition cond = scu.sendSTORERequest(context, OFFilename(), dataset, status);
        if (cond.bad()) {
            outcome.error = DicomAssociation::reason(cond);
            scu.close(true);
            return outcome;
        }
        // Success, or a warning that the archive kept the object all the same.
        if (status == STATUS_Success || (status & 0xf000) == 0xb000)
            outcome.stored.append(int(i));
        else
            outcome.refused.append(u"对方拒收，状态 0x"_s + QString::number(status, 16));
    }
    scu.close();
    return outcome;
}

} // namespace StoreSender
