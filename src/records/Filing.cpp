/*
 * Files one examination into the tree kept in the record database, inside one transaction. It
 * takes the last top-level node and its last child, reuses them as the year and month folders when
 * their names match the date, appends any missing folder, then appends the examination as one
 * record. Writer remembers the first failed read or append and turns every later call into a
 * no-op. The filing therefore runs straight through and decides once, at the end, whether to
 * commit or roll back.
 */
#include "Filing.h"

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "TextSpaces.h"

using namespace Qt::StringLiterals;

namespace {

namespace F = RecordField;

// Any caption other than the two tested here is coded 2.
int ageUnitCode(const QString &caption)
{
    if (caption == u"岁"_s)
        return 0;
    if (caption == u"月"_s)
        return 1;
    return 2;
}

int addressCode(const QString &caption)
{
    static const QStringList captions = {u"地址"_s, u"住院号"_s, u"门诊号"_s, u"床号"_s};
    // The position in the list is the stored code; e.g. "门诊号" gives 2. A caption that is not
    // listed gives -1, and 地址标识 is then left unwritten.
    return int(captions.indexOf(caption)); // -1: not written
}

// Writes the record inside the caller's transaction; the first failure stops it.
class Writer {
public:
    explicit Writer(RecordEngine &engine) : m_engine(engine) {}

    bool ok() const { return !m_failed; }
    const DatabaseFailure &failure() const { return m_failure; }

    QVariant read(const QString &field)
    {
        if (!ok())
            return {};
        QVariant v = m_engine.Read(field);
        if (!v.isValid())
            failed();
        return v;
    }
    // Appends a node record with the given fields besides the node's own, in
    // one statement; returns its index.
    int appendNode(int parent, const QString &name, int icon, int selectedIcon,
                   const QList<std::pair<QString, QVariant>> &more = {})
    {
        if (!ok())
            return -1;
        // The index is the record count before appending, so indexes follow append order. The
        // number is one above the largest stored 项目编号.
        const int index = m_engine.RecordCount();
        const int number = int(m_engine.MaxValue(F::项目编号)) + 1;
        QList<std::pair<QString, QVariant>> values = {
            {F::项目编号, number},   {F::项目索引, index},   {F::父项索引, parent},
            {F::项目名称, name},     {F::图片索引, icon},    {F::选中图片索引, selectedIcon},
        };
        values.append(more);
        if (!m_engine.AppendRecord(values)) {
            failed();
            return -1;
        }
        return index;
    }
    // The last node with this parent (MaxValue of 项目索引) and its name;
    // index -1 when there is none.
    std::pair<int, QString> lastChild(int parent)
    {
        if (!ok())
            return {-1, {}};
        const Condition condition = Condition::equal(F::父项索引, parent);
        // Counting first lets a parent with no children return -1 without depending on what
        // MaxValue gives for no match.
        if (m_engine.Count(condition) == 0)
            return {-1, {}};
        const int index = int(m_engine.MaxValue(F::项目索引, condition));
        // The name is read from whichever record the engine is positioned on after MaxValue.
        return {index, read(F::项目名称).toString()};
    }

private:
    // The first failure stops the writing; it is the one that says why.
    void failed()
    {
        m_failed = true;
        m_failure = m_engine.lastFailure();
    }

    RecordEngine &m_engine;
    bool m_failed = false;
    DatabaseFailure m_failure;
};

} // namespace

namespace Filing {

FilingResult FileExamination(RecordEngine &engine, const ExaminationEntry &entry)
{
    FilingResult result;
    if (!engine.SetCurrent(RecordSchema::DatabaseAlias) || !engine.BeginTransaction()) {
        result.failure = engine.lastFailure();
        return result;
    }

    const QDate date = entry.time.date();
    const QString yearName = RecordSchema::yearFolderName(date.year());
    const QString monthName = RecordSchema::monthFolderName(date.month());
    const QString name = withoutSpaces(entry.name);
    const bool male = entry.sexText == u"男"_s;
    const int icon = male ? MaleExamination : FemaleExamination;

    Writer w(engine);
    engine.GoFirst();
    auto [year, lastYearName] = w.lastChild(-1);
    int month = -1;
    // The month is looked up only under a reused year; a new year always gets a new month folder.
    if (year >= 0 && lastYearName == yearName) {
        const auto [lastMonth, lastMonthName] = w.lastChild(year);
        if (lastMonth >= 0 && lastMonthName == monthName)
            month = lastMonth;
    } else {
        year = -1;
    }

    auto appended = [&](int parent, const QString &text, int nodeIcon, int selectedIcon,
                        const QList<std::pair<QString, QVariant>> &more = {}) {
        const int index = w.appendNode(parent, text, nodeIcon, selectedIcon, more);
        // The tree shows what the record holds, cut to the field's length.
        const QString stored = w.read(F::项目名称).toString();
        result.nodes.append({index, parent, stored, nodeIcon, selectedIcon});
        return index;
    };
    if (year < 0)
        year = appended(-1, yearName, ClosedFolder, ClosedFolderSelected);
    if (month < 0)
        month = appended(year, monthName, ClosedFolder, ClosedFolderSelected);

    // The examination is one record written at once, so that it is indexed
    // for search once.
    QList<std::pair<QString, QVariant>> examination = {
        {F::性别, male ? 1 : 2},
        {F::姓名, name},
        {F::年龄, withoutSpaces(entry.age)},
        {F::年龄单位, ageUnitCode(entry.ageUnitCaption)},
    };
    if (const int code = addressCode(entry.addressCaption); code >= 0)
        examination.append({F::地址标识, code});
    examination += {
        {F::地址, withoutSpaces(entry.address)},
        {F::描述, entry.findings},
        {F::诊断, entry.impression},
        {F::备注, entry.remarks},
        {F::时间, entry.time},
        {F::送检医师, withoutSpaces(entry.referringDoctor)},
        {F::检查医师, withoutSpaces(entry.examiningDoctor)},
        {F::送检科室, withoutSpaces(entry.department)},
        {F::图象, entry.picture},
    };
    appended(month, RecordSchema::examinationName(date.day(), name), icon, icon + 1, examination);
    // These reads follow the examination's append, so they return its values as stored.
    result.department = w.read(F::送检科室).toString();
    result.referringDoctor = w.read(F::送检医师).toString();
    result.examiningDoctor = w.read(F::检查医师).toString();

    // A Writer failure takes precedence as the reason; otherwise the failure of the commit is
    // reported. The rollback and the cleared node list leave no trace of the attempt.
    if (!w.ok() || !engine.Commit()) {
        result.failure = w.ok() ? engine.lastFailure() : w.failure();
        engine.Rollback();
        result.nodes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace Filing
