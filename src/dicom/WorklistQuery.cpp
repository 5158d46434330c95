/*
 * Queries a modality worklist server for today's ultrasound steps and turns each answer into a
 * WorklistEntry. queryHere opens an association and sends one C-FIND. Through WorklistScu's
 * callback it says each answer as a JSON "entry" line, then any error, incomplete and truncated
 * lines, then "done". query starts a child process with "find" arguments and the date, reads lines
 * with those same keys, and rebuilds entries with fromJson under fresh length caps. FieldReader
 * decodes text in the answer's declared character set and notes each value it drops in the entry's
 * skipped list.
 */
#include "WorklistQuery.h"

#include "DicomAssociation.h"
#include "DicomChild.h"
#include "DicomNetwork.h"
#include "DicomText.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Longest value of each kind, in characters; a longer one is skipped.
constexpr int PersonNameGroupChars = 64;
// Character limits for Long String, Short String and UID values; a decoded value over its limit is
// refused, not cut.
constexpr int LongStringChars = 64;
constexpr int ShortStringChars = 16;
constexpr int UidChars = 64;
// Bytes read of one value before it is even decoded.
constexpr int MaxRawBytes = 1024;

// Builds one decoder from the answer's declared character set and uses it for every read from that
// answer, items in its sequences included. Each refused value appends a labelled note to the
// entry.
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
        // A missing or empty value returns empty without a note; a raw value over 1024 bytes is
        // refused before decoding.
        OFString raw;
        if (item.findAndGetOFStringArray(tag, raw).bad() || raw.empty())
            return {};
        if (raw.length() > size_t(MaxRawBytes))
            return skip(label, u"过长"_s);
        const QByteArray bytes(raw.c_str(), qsizetype(raw.length()));
        const QString decoded = m_decoder.decode(bytes, personName ? "^=" : "");
        // A null result means decoding failed; the note then says whether the declared set is
        // unsupported, naming it.
        if (decoded.isNull())
            return skip(label, m_decoder.supported() ? u"无法解码"_s : u"字符集不支持："_s + m_decoder.declared());
        QString clean = decoded;
        // Control characters and DEL are removed and the text trimmed before the length check. For
        // a person name, each '=' group must fit on its own, so "A=B" passes a limit of 1 while
        // "AB" does not.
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
    // Keeps at most 256 bytes of the declared set; a missing element gives an empty value.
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

// Needs at least two dot-separated numeric components with no leading zeros and no more than 64
// characters: "1.2.3" passes, while "1.02" and "5" do not.
bool isUid(const QString &uid)
{
    static const QRegularExpression pattern(u"^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))+$"_s);
    return uid.size() <= UidChars && pattern.match(uid).hasMatch();
}

// Hands on what the server answers, up to a bound: a server that answers
// without end cannot fill the memory, and one that trickles is cut at the
// overall deadline.
class WorklistScu : public DicomAssociation {
public:
    WorklistScu(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds, qint64 deadlineMs,
                std::function<void(DcmDataset &)> onAnswer)
        : DicomAssociation(peer, ownAeTitle, timeoutSeconds, deadlineMs), m_onAnswer(std::move(onAnswer))
    {
    }

    // answers counts the datasets passed on. truncated is set when a pending answer arrives after
    // MaxEntries. overdueCut is set when the deadline has passed after an answer.
    int answers = 0;
    bool truncated = false;
    bool overdueCut = false;
    Uint16 failedStatus = 0; // the final status when it was neither success nor pending

protected:
    // Past MaxEntries, a pending response is dropped and waiting stops, so no further answers are
    // read. Otherwise its dataset goes to the callback, the deadline is checked, and the next wait
    // is bounded before another response is awaited. A final status other than success is kept for
    // queryHere; success leaves failedStatus at 0.
    OFCondition handleFINDResponse(const T_ASC_PresentationContextID, QRResponse *response,
                                   OFBool &waitForNextResponse) override
    {
        waitForNextResponse = OFFalse;
        if (!response)
            return EC_IllegalParameter;
        if (DICOM_PENDING_STATUS(response->m_status)) {
            if (answers >= Worklist::MaxEntries) {
                truncated = true;
                return EC_Normal;
            }
            if (response->m_dataset) {
                ++answers;
                m_onAnswer(*response->m_dataset);
            }
            if (overdue()) {
                overdueCut = true;
                return EC_Normal;
            }
            boundNextWait();
            waitForNextResponse = OFTrue;
        } else if (response->m_status != STATUS_Success) {
            failedStatus = response->m_status;
        }
        return EC_Normal;
    }

private:
    std::function<void(DcmDataset &)> m_onAnswer;
};

} // namespace

// An invalid birth date becomes an empty string, which fromJson turns back into an invalid date.
QJsonObject WorklistEntry::toJson() const
{
    return {{u"time"_s, time},
            {u"personName"_s, personName},
            {u"name"_s, name},
            {u"patientId"_s, patientId},
            {u"sex"_s, sex},
            {u"birthDate"_s, birthDate.isValid() ? birthDate.toString(Qt::ISODate) : QString()},
            {u"age"_s, age},
            {u"ageUnit"_s, ageUnit},
            {u"department"_s, department},
            {u"referringDoctor"_s, referringDoctor},
            {u"referringPersonName"_s, referringPersonName},
            {u"accessionNumber"_s, accessionNumber},
            {u"procedure"_s, procedure},
            {u"studyInstanceUid"_s, studyInstanceUid},
            {u"requestedProcedureId"_s, requestedProcedureId},
            {u"stepId"_s, stepId},
            {u"skipped"_s, QJsonArray::fromStringList(skipped)}};
}

// Cuts every text to its limit, so a malformed line cannot carry oversized values. Person names
// allow three groups plus two '=' signs, sex and age unit one character, and time five. A missing
// or non-numeric age becomes -1, and each skipped note is cut to 200 characters.
WorklistEntry WorklistEntry::fromJson(const QJsonObject &o)
{
    WorklistEntry e;
    auto text = [&o](const char16_t *key, int maxChars) {
        return o.value(QString::fromUtf16(key)).toString().left(maxChars);
    };
    e.time = text(u"time", 5);
    e.personName = text(u"personName", 3 * PersonNameGroupChars + 2);
    e.name = text(u"name", 3 * PersonNameGroupChars);
    e.patientId = text(u"patientId", LongStringChars);
    e.sex = text(u"sex", 1);
    e.birthDate = QDate::fromString(text(u"birthDate", 10), Qt::ISODate);
    e.age = o.value(u"age"_s).toInt(-1);
    e.ageUnit = text(u"ageUnit", 1);
    e.department = text(u"department", LongStringChars);
    e.referringDoctor = text(u"referringDoctor", 3 * PersonNameGroupChars);
    e.referringPersonName = text(u"referringPersonName", 3 * PersonNameGroupChars + 2);
    e.accessionNumber = text(u"accessionNumber", ShortStringChars);
    e.procedure = text(u"procedure", LongStringChars);
    e.studyInstanceUid = text(u"studyInstanceUid", UidChars);
    e.requestedProcedureId = text(u"requestedProcedureId", ShortStringChars);
    e.stepId = text(u"stepId", ShortStringChars);
    for (const QJsonValue &v : o.value(u"skipped"_s).toArray())
        e.skipped.append(v.toString().left(200));
    return e;
}

namespace Worklist {

// Names are kept both as the DICOM person name and as a display form. Sex, birth date and step
// start time are read raw as Latin-1, cut to 16 characters and passed to DicomText, and the age is
// derived from the birth date at the examination date. Only the first scheduled procedure step
// item is read.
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
    e.referringPersonName = r.text(DCM_ReferringPhysicianName, PersonNameGroupChars, u"送检医师"_s, true);
    e.referringDoctor = DicomText::displayName(e.referringPersonName);
    e.accessionNumber = r.text(DCM_AccessionNumber, ShortStringChars, u"检查号"_s);
    e.procedure = r.text(DCM_RequestedProcedureDescription, LongStringChars, u"检查项目"_s);
    e.requestedProcedureId = r.text(DCM_RequestedProcedureID, ShortStringChars, u"申请项目号"_s);
    // A study UID that decodes but fails isUid is refused with its own note; one that is empty
    // stays empty without a note.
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
        // The step description fills procedure only when the requested procedure description was
        // empty or refused.
        if (e.procedure.isEmpty())
            e.procedure = r.text(*step, DCM_ScheduledProcedureStepDescription, LongStringChars, u"检查项目"_s);
        e.stepId = r.text(*step, DCM_ScheduledProcedureStepID, ShortStringChars, u"检查步骤号"_s);
    }
    return e;
}

QString statusText(quint16 status)
{
    QString meaning;
    // The masks are checked before the exact codes. The code is shown as four uppercase hex
    // digits: 0xA702 gives "A702" with the resources meaning, and 0x122 gives "0122".
    if ((status & 0xff00) == 0xa700)
        meaning = u"资源不足"_s;
    else if ((status & 0xff00) == 0xa900)
        meaning = u"查询条件与服务不符"_s;
    else if ((status & 0xf000) == 0xc000)
        meaning = u"服务器无法处理"_s;
    else if (status == 0xfe00)
        meaning = u"服务器取消了查询"_s;
    else if (status == 0x0122)
        meaning = u"服务器不支持工作列表查询"_s;
    else
        meaning = u"失败"_s;
    return u"状态 %1：%2"_s.arg(QString::number(status, 16).toUpper().rightJustified(4, u'0'), meaning);
}

void queryHere(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today, int timeoutSeconds,
               qint64 deadlineMs, const DicomChild::Say &say)
{
    WorklistAnswer result;
    // Each answer is said as its own line at once, so the parent already has those entries if the
    // query later fails.
    WorklistScu scu(peer, ownAeTitle, timeoutSeconds, deadlineMs,
                    [&](DcmDataset &answer) { say({{u"entry"_s, entryFrom(answer, today).toJson()}}); });
    // Says the outcome before the association closes: an abort waits for the peer to hang up.
    auto finish = [&] {
        if (!result.error.isEmpty())
            say({{u"error"_s, result.error}});
        if (!result.incomplete.isEmpty())
            say({{u"incomplete"_s, result.incomplete}});
        if (result.truncated)
            say({{u"truncated"_s, true}});
        say({{u"done"_s, true}});
    };
    // Proposes only the worklist FIND model, with explicit and then implicit little endian.
    result.error = scu.open({{UID_FINDModalityWorklistInformationModel,
                              {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax}}});
    if (!result.error.isEmpty())
        return finish();
    // A zero context ID means no proposed context was accepted.
    const T_ASC_PresentationContextID context = scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    if (context == 0) {
        result.error = u"对方不支持工作列表查询"_s;
        finish();
        return scu.close(true);
    }

    // Empty elements ask the server to return those fields; the step item filters on modality US
    // and on today's start date.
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

    // Bounds the wait for the first response before the request is sent.
    scu.boundNextWait();
    const OFCondition cond = scu.sendFINDRequest(context, &keys, nullptr);
    // A cut made on purpose, at the answer limit or the deadline, is not treated as a failure even
    // if the request reports a bad condition.
    const bool cut = scu.truncated || scu.overdueCut;
    if (cond.bad() && !cut) {
        // Past the deadline gives an incomplete note, no answers at all gives an error, and a
        // break after some answers gives an incomplete note with the count.
        if (scu.overdue())
            result.incomplete = u"服务器在%1秒内没有答完，查询已中止"_s.arg(DeadlineSeconds);
        else if (scu.answers == 0)
            result.error = DicomAssociation::reason(cond);
        else
            result.incomplete = u"列出%1人后连接中断：%2"_s.arg(scu.answers).arg(DicomAssociation::reason(cond));
        finish();
        return scu.close(true);
    }
    result.truncated = scu.truncated;
    // After a normal end, a deadline cut comes first. A failure status with no answers is an
    // error, and with answers it is an incomplete note; truncated can be set alongside either.
    if (scu.overdueCut)
        result.incomplete = u"服务器在%1秒内没有答完，查询已中止"_s.arg(DeadlineSeconds);
    else if (scu.failedStatus != 0 && scu.answers == 0)
        result.error = u"对方拒绝了查询（"_s + statusText(scu.failedStatus) + u"）"_s;
    else if (scu.failedStatus != 0)
        result.incomplete = u"服务器列出%1人后报告失败（%2）"_s.arg(scu.answers).arg(statusText(scu.failedStatus));
    finish();
    // A cut-off answer leaves the server sending: end the association hard.
    scu.close(cut);
}

// Checks the peer settings first, then runs the child with DeadlineSeconds plus a grace period as
// its limit. Entries beyond MaxEntries are ignored, and a later error or incomplete line
// overwrites an earlier one.
WorklistAnswer query(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today, int timeoutSeconds,
                     const std::atomic<bool> *stop)
{
    WorklistAnswer result;
    if (const QString problem = peer.problem(); !problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    QStringList arguments = DicomNetwork::childArguments("find", peer, ownAeTitle, timeoutSeconds, DeadlineSeconds);
    arguments << u"--date"_s << today.toString(u"yyyyMMdd"_s);
    const DicomChild::Result r = DicomChild::run(arguments, DeadlineSeconds * 1000 + DicomNetwork::ChildGraceMs, stop);
    for (const QJsonObject &line : r.lines) {
        if (line.contains(u"entry"_s) && result.entries.size() < MaxEntries)
            result.entries.append(WorklistEntry::fromJson(line.value(u"entry"_s).toObject()));
        if (line.contains(u"error"_s))
            result.error = line.value(u"error"_s).toString();
        if (line.contains(u"incomplete"_s))
            result.incomplete = line.value(u"incomplete"_s).toString();
        if (line.value(u"truncated"_s).toBool())
            result.truncated = true;
    }
    // A child that did not finish without saying an error has its failure reported as the error
    // when nothing was listed, and otherwise as an incomplete note with the count, for example 12
    // entries and then the failure.
    if (!r.finished && result.error.isEmpty()) {
        if (result.entries.isEmpty())
            result.error = r.failure;
        else
            result.incomplete = u"列出%1人后查询中断：%2"_s.arg(result.entries.size()).arg(r.failure);
    }
    return result;
}

} // namespace Worklist
