/*
 * Generates a repeatable sample record database. It creates and opens the file through
 * RecordEngine, then appends rows inside one transaction as a tree of year folders, month folders
 * and examinations, with each row's tree fields filled in by the append lambda. Every random
 * choice comes from one QRandomGenerator seeded by the caller, so the same seed and count give the
 * same sequence of records. Values are staged in a list indexed like RecordSchema::fields() and
 * cleared after every append, and the search index is built once after the commit.
 */
#include "SampleRecords.h"

#include "RecordEngine.h"
#include "RecordSchema.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QStringList Surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s,  u"赵"_s,
                              u"黄"_s, u"周"_s, u"吴"_s, u"徐"_s, u"孙"_s, u"胡"_s,  u"朱"_s,
                              u"高"_s, u"林"_s, u"何"_s, u"郭"_s, u"马"_s, u"欧阳"_s};
const QStringList Given = {u"伟"_s, u"芳"_s, u"娜"_s, u"秀英"_s, u"敏"_s,   u"静"_s, u"丽"_s,
                           u"强"_s, u"磊"_s, u"军"_s, u"洋"_s,   u"勇"_s,   u"艳"_s, u"杰"_s,
                           u"娟"_s, u"涛"_s, u"明"_s, u"超"_s,   u"秀兰"_s, u"霞"_s};
const QStringList Departments = {u"内科"_s, u"外科"_s, u"妇产科"_s, u"儿科"_s, u"急诊科"_s, u"体检中心"_s};
const QStringList Referrers = {u"刘医生"_s, u"陈医生"_s, u"赵医生"_s, u"孙医生"_s};
const QStringList Examiners = {u"周明"_s, u"吴静"_s, u"郑强"_s};
const QStringList Findings = {
    u"肝脏大小形态正常，包膜光整，实质回声均匀，肝内管道结构清晰。\r\n胆囊大小正常，壁光滑，腔内未见异常回声。"_s,
    u"子宫前位，大小正常，肌层回声均匀，内膜居中，厚约6mm。\r\n双侧附件区未见明显异常回声。"_s,
    u"双肾大小形态正常，包膜光整，实质回声均匀，集合系统未见分离。"_s,
};
const QStringList Impressions = {u"1、肝胆未见明显异常"_s, u"1、子宫及双附件未见明显异常"_s, u"1、双肾未见明显异常"_s};
// The examination a man has where a woman would have the uterus examined, and
// the department he is sent from instead of 妇产科.
constexpr int UterusKind = 1;
// Used for a man in place of the Findings and Impressions entries at UterusKind, so no man gets a
// uterus report.
const QString ProstateFindings = u"前列腺大小形态正常，包膜完整，内部回声均匀，未见明显异常回声。"_s;
const QString ProstateImpression = u"1、前列腺未见明显异常"_s;
// A man who draws this department is sent from Surgery instead.
const QString Gynaecology = u"妇产科"_s;
const QString Surgery = u"外科"_s;

// Eight different JPEGs, with the background's red rising by 10 and the ellipse growing by one
// pixel per index, encoded once and shared by all records.
std::vector<QByteArray> pictures()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < 8; ++i) {
        QImage image(96, 72, QImage::Format_RGB32);
        image.fill(QColor(20 + i * 10, 20, 30));
        QPainter p(&image);
        p.setPen(Qt::white);
        p.drawEllipse(QPoint(48, 36), 20 + i, 14 + i);
        p.end();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 75);
        out.push_back(buffer.data());
    }
    return out;
}

} // namespace

bool SampleRecords::write(const QString &path, int examinations, quint32 seed, QString *error)
{
    RecordEngine engine;
    auto failed = [&] {
        if (error)
            *error = engine.lastError();
        return false;
    };
    // The search index is built after the records, in one pass: kept up by
    // its triggers, it would be rewritten at every field written.
    if (!engine.Create(path, RecordSchema::fields(), false) || !engine.Open(path, RecordSchema::DatabaseAlias))
        return failed();
    QRandomGenerator random(seed);
    const std::vector<QByteArray> jpegs = pictures();

    // About 40 examinations a day on working days, going back from 2024.
    const int perDay = 40;
    QDate day(2024, 12, 31);
    // Steps back about enough calendar days for the working days needed: 1000 examinations give
    // 1000/40 = 25 working days, times 7/5 makes 35 days, so filing starts on 2024-11-26.
    day = day.addDays(-(examinations / perDay) * 7 / 5);
    // Starting the last year and month at zero forces a year folder and a month folder before the
    // first examination; the indexes are set when those folders are appended.
    int lastYear = 0, lastMonth = 0, yearIndex = -1, monthIndex = -1;

    if (!engine.BeginTransaction())
        return failed();
    const FieldList &fields = RecordSchema::fields();
    // A linear search by name; an unknown field name ends the program through qFatal, which does
    // not return.
    auto fieldIndex = [&](const QString &name) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name == name)
                return i;
        }
        qFatal("no field %s", qPrintable(name));
    };
    QList<QVariant> values(fields.size());
    auto set = [&](const QString &field, const QVariant &value) { values[fieldIndex(field)] = value; };
    // One statement per record: the tree fields, and `values` set before.
    auto append = [&](int parent, const QString &name, int icon) {
        // The record count before the append is the new row's index, so rows are numbered 0, 1,
        // 2…, with 项目编号 one higher.
        const int index = engine.RecordCount();
        set(RecordField::项目编号, index + 1);
        set(RecordField::项目索引, index);
        set(RecordField::父项索引, parent);
        set(RecordField::项目名称, name);
        set(RecordField::图片索引, icon);
        set(RecordField::选中图片索引, icon + 1);
        const bool ok = engine.AppendRecord(values);
        // Cleared so that values set for one examination do not carry over into the next folder or
        // examination row.
        values.fill(QVariant());
        return ok;
    };
    int filed = 0;
    while (filed < examinations) {
        // Only Monday to Friday (dayOfWeek 1 to 5) get examinations; weekend days just advance the
        // date.
        if (day.dayOfWeek() <= 5) {
            if (day.year() != lastYear) {
                yearIndex = engine.RecordCount();
                if (!append(-1, RecordSchema::yearFolderName(day.year()), ClosedFolder))
                    return failed();
                lastYear = day.year();
                // A new year resets the month, so the year's first month always gets its own
                // folder under the new year folder.
                lastMonth = 0;
            }
            if (day.month() != lastMonth) {
                monthIndex = engine.RecordCount();
                if (!append(yearIndex, RecordSchema::monthFolderName(day.month()), ClosedFolder))
                    return failed();
                lastMonth = day.month();
            }
            // The last day files only what is left: 1010 examinations give 25 full days and then a
            // day of 10.
            const int today = std::min(perDay, examinations - filed);
            for (int k = 0; k < today; ++k, ++filed) {
                // Sex is 1 or 2, and 1 is treated as a man below.
                const int sex = random.bounded(2) + 1;
                const QString name =
                    Surnames.at(random.bounded(Surnames.size())) + Given.at(random.bounded(Given.size()));
                const int kind = random.bounded(Findings.size());
                // Six examinations an hour from 8:00, in ten-minute steps: k = 13 gives 10:10, and
                // k = 39 gives 14:30.
                const QDateTime when(day, QTime(8 + k / 6, (k % 6) * 10));
                set(RecordField::姓名, name);
                set(RecordField::性别, sex);
                set(RecordField::年龄单位, 0);
                set(RecordField::年龄, QString::number(random.bounded(1, 90)));
                set(RecordField::地址标识, random.bounded(4));
                set(RecordField::地址, QString::number(random.bounded(100000, 999999)));
                const QString &department = Departments.at(random.bounded(Departments.size()));
                const bool man = sex == 1;
                set(RecordField::送检科室, man && department == Gynaecology ? Surgery : department);
                set(RecordField::描述, man && kind == UterusKind ? ProstateFindings : Findings.at(kind));
                set(RecordField::诊断, man && kind == UterusKind ? ProstateImpression : Impressions.at(kind));
                set(RecordField::送检医师, Referrers.at(random.bounded(Referrers.size())));
                set(RecordField::检查医师, Examiners.at(random.bounded(Examiners.size())));
                set(RecordField::时间, when);
                set(RecordField::图象, jpegs.at(size_t(random.bounded(int(jpegs.size())))));
                // The examination is hung under the current month folder, with its icon chosen by
                // sex.
                const bool ok = append(monthIndex, RecordSchema::examinationName(day.day(), name),
                                       man ? MaleExamination : FemaleExamination);
                if (!ok)
                    return failed();
            }
        }
        day = day.addDays(1);
    }
    // The index is built only after a successful commit; a failure in either step reports the
    // engine's last error through failed().
    return (engine.Commit() && engine.BuildSearchIndex()) || failed();
}
