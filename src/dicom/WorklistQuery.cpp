#include "WorklistQuery.h"

#include "DicomAssociation.h"
#include "DicomText.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>

#include <QRegularExpression>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Longest value of each kind, in characters; a longer one is skipped.
constexpr int PersonNameGroupChars = 64;
constexpr int LongStringChars = 64;
constexpr int ShortStringChars = 16;
constexpr int UidChars = 64;
// Bytes read of one value before it is even decoded.
constexpr int MaxRawBytes = 1024;

class FieldReader {
public:
    FieldReader(DcmItem &item, WorklistEntry &entry)
        : m_item(item), m_entry(entry), m_decoder(specificCharacterSet(item))
    {
    }

    // The decoded text of `tag` within its limit; empty (and noted) when it
    // cannot be had. A missing value is simply empty.
    QString text(DcmItem &item, const DcmTagKey &tag, int maxChars, const QString &label, bool personName = false)
    {
        OFString raw;
        if (item.findAndGetOFStringArray(tag, raw).bad() || raw.empty())
            return {};
        if (raw.length() > size_t(MaxRawBytes))
            return skip(label, u"过长"_s);
        const QByteArray bytes(raw.c_str(), qsizetype(raw.length()));
        const QString decoded = m_decoder.decode(bytes, personName ? "^=" : "");
        if (decoded.isNull())
            return skip(label, m_decoder.supported() ? u"无法解码"_s : u"字符集不支持："_s + m_decoder.declared());
        QString clean = decoded;
        clean.remove(QRegularExpression(u"[\\x00-\\x1f\\x7f]"_s));
        clean = clean.trimmed();
        const QStringList groups = personName ? clean.split(u'=') : QStringList{clean};
        for (const QString &g : groups) {
            if (g.size() > maxChars)
                return skip(label, u"过长"_s);
        }
        return clean;
    }
    QString text(const DcmTagKey &tag, int maxChars, const QString &label, bool personName = false)
    {
        return text(m_item, tag, maxChars, label, personName);
    }

private:
    static QByteArray specificCharacterSet(DcmItem &item)
    {
        OFString value;
        item.findAndGetOFStringArray(DCM_SpecificCharacterSet, value);
        return QByteArray(value.c_str(), qsizetype(std::min(value.length(), size_t(256))));
    }
    QString skip(const QString &label, const QString &why)
    {
        m_entry.skipped.append(label + u"（"_s + why + u"）"_s);
        return {};
    }

    DcmItem &m_item;
    WorklistEntry &m_entry;
    DicomText::Decoder m_decoder;
};

bool isUid(const QString &uid)
{
    static const QRegularExpression pattern(u"^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))+$"_s);
    return uid.size() <= UidChars && pattern.match(uid).hasMatch();
}

// Keeps what the server answers, up to a bound: a server that answers
// without end cannot fill the memory.
class WorklistScu : public DicomAssociation {
public:
    using DicomAssociation::DicomAssociation;

    std::vector<std::unique_ptr<DcmDataset>> answers;
    bool truncated = false;
    bool failed = false;

protected:
    OFCondition handleFINDResponse(const T_ASC_PresentationContextID, QRResponse *response,
                                   OFBool &waitForNextResponse) override
    {
        waitForNextResponse = OFFalse;
        if (!response)
            return EC_IllegalParameter;
        if (DICOM_PENDING_STATUS(response->m_status)) {
            if (answers.size() >= size_t(Worklist::MaxEntries)) {
                truncated = true;
                return EC_Normal;
            }
            if (response->m_dataset)
                answers.push_back(std::make_unique<DcmDataset>(*response->m_dataset));
            waitForNextResponse = OFTrue;
        } else if (response->m_status != STATUS_Success) {
            failed = true;
        }
        return EC_Normal;
    }
};

} // namespace

namespace Worklist {

WorklistEntry entryFrom(DcmItem &answer, const QDate &examinationDate)
{
    WorklistEntry e;
    FieldReader r(answer, e);
    e.personName = r.text(DCM_PatientName, PersonNameGroupChars, u"姓名"_s, true);
    e.name = DicomText::displayName(e.personName);
    e.patientId = r.text(DCM_PatientID, LongStringChars, u"病人号"_s);
    OFString sex;
    answer.findAndGetOFString(DCM_PatientSex, sex);
    e.sex = DicomText::sexText(QString::fromLatin1(sex.c_str()).left(16));
    OFString birth;
    answer.findAndGetOFString(DCM_PatientBirthDate, birth);
    e.birthDate = DicomText::parseDate(QString::fromLatin1(birth.c_str()).left(16));
    const DicomText::Age age = DicomText::ageAt(e.birthDate, examinationDate);
    e.age = age.value;
    e.ageUnit = age.unit;
    e.department = r.text(DCM_RequestingService, LongStringChars, u"科室"_s);
    e.referringDoctor = DicomText::displayName(r.text(DCM_ReferringPhysicianName, PersonNameGroupChars,
                                                      u"送检医师"_s, true));
    e.accessionNumber = r.text(DCM_AccessionNumber, ShortStringChars, u"检查号"_s);
    e.procedure = r.text(DCM_RequestedProcedureDescription, LongStringChars, u"检查项目"_s);
    const QString uid = r.text(DCM_StudyInstanceUID, UidChars, u"检查实例UID"_s);
    if (isUid(uid))
        e.studyInstanceUid = uid;
    else if (!uid.isEmpty())
        e.skipped.append(u"检查实例UID（格式不对）"_s);

    DcmItem *step = nullptr;
    if (answer.findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).good() && step) {
        OFString tm;
        step->findAndGetOFString(DCM_ScheduledProcedureStepStartTime, tm);
        e.time = DicomText::timeText(QString::fromLatin1(tm.c_str()).left(16));
        if (e.procedure.isEmpty())
            e.procedure = r.text(*step, DCM_ScheduledProcedureStepDescription, LongStringChars, u"检查项目"_s);
    }
    return e;
}

WorklistAnswer query(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today, int timeoutSeconds)
{
    WorklistAnswer result;
    WorklistScu scu(peer, ownAeTitle, timeoutSeconds);
    result.error = scu.open({{UID_FINDModalityWorklistInformationModel,
                              {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax}}});
    if (!result.error.isEmpty())
        return result;
    const T_ASC_PresentationContextID context = scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    if (context == 0) {
        scu.close(true);
        result.error = u"对方不支持工作列表查询"_s;
        return result;
    }

    DcmDataset keys;
    for (const DcmTagKey &tag :
         {DCM_SpecificCharacterSet, DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
          DCM_AccessionNumber, DCM_ReferringPhysicianName, DCM_RequestingService, DCM_RequestedProcedureDescription,
          DCM_StudyInstanceUID, DCM_RequestedProcedureID})
        keys.insertEmptyElement(tag);
    DcmItem *step = nullptr;
    keys.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    if (step) {
        step->putAndInsertString(DCM_Modality, "US");
        step->putAndInsertString(DCM_ScheduledProcedureStepStartDate,
                                 today.toString(u"yyyyMMdd"_s).toLatin1().constData());
        step->insertEmptyElement(DCM_ScheduledProcedureStepStartTime);
        step->insertEmptyElement(DCM_ScheduledProcedureStepDescription);
        step->insertEmptyElement(DCM_ScheduledProcedureStepID);
        step->insertEmptyElement(DCM_ScheduledStationAETitle);
        step->insertEmptyElement(DCM_ScheduledPerformingPhysicianName);
    }

    const OFCondition cond = scu.sendFINDRequest(context, &keys, nullptr);
    if (cond.bad() && !scu.truncated) {
        scu.close(true);
        result.error = DicomAssociation::reason(cond);
        return result;
    }
    // A cut-off answer leaves the server sending: end the association hard.
    scu.close(scu.truncated);
    if (scu.failed && scu.answers.empty()) {
        result.error = u"对方拒绝了查询"_s;
        return result;
    }
    result.truncated = scu.truncated;
    for (const auto &answer : scu.answers)
        result.entries.append(entryFrom(*answer, today));
    return result;
}

} // namespace Worklist
