/*
 * Builds the export's filter condition and turns records into the twelve text cells of a sheet
 * row. ConditionOf and MatchingRecords pick the examinations. RowReader looks up the numbers of
 * the FieldNames fields once, then for each record reads those eleven values in order, and CellsOf
 * maps them onto the cells. The one stored 地址 value goes into one of four columns, chosen by 地址标识.
 */
#include "SpreadsheetExport.h"

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordSearch.h"
#include "TextSpaces.h"

#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace SpreadsheetExport {

namespace {

namespace F = RecordField;
using Op = Condition::Op;

const auto AllDepartments = u"所有科"_s;

} // namespace

const Row &Headers()
{
    static const Row headers = {u"日期"_s,   u"姓名"_s, u"性别"_s, u"年龄"_s,     u"地址"_s,     u"住院号"_s,
                                u"门诊号"_s, u"床号"_s, u"诊断"_s, u"送检科室"_s, u"送检医师"_s, u"检查医师"_s};
    return headers;
}

QString ColumnLetter(int n)
{
    QString letters;
    // Bijective base 26, with no zero digit: 28 gives (27 % 26) = 1, 'B', then n = 27 / 26 = 1
    // gives 'A', so "AB".
    for (; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

int DateKey(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    // For example, 15 March 2008 gives 20080315, so keys compare in date order.
    return d.year() * 10000 + d.month() * 100 + d.day();
}

QString DepartmentFilter(const QString &boxText)
{
    // "所有科" or an empty box adds no department condition.
    if (boxText == AllDepartments || boxText.isEmpty())
        return {};
    return withoutSpaces(boxText);
}

QString WorkbookPath(const QString &chosen)
{
    // The suffix is what follows the last dot: "a.XLS" becomes "a.xlsx", while "a.csv" is kept as
    // chosen.
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty())
        return chosen + u".xlsx"_s;
    if (suffix.compare(u"xls"_s, Qt::CaseInsensitive) == 0)
        return chosen.left(chosen.size() - suffix.size()) + u"xlsx"_s;
    return chosen;
}

Condition ConditionOf(const Filter &filter)
{
    QDate start = filter.first;
    QDate end = filter.second;
    // Compared by day, so the ends can come in either order.
    if (DateKey(start.startOfDay()) > DateKey(end.startOfDay()))
        std::swap(start, end);
    // Dates are stored as sortable text: from the start of the first day to
    // the start of the day after the last, so that late examinations count.
    Condition condition = Condition(F::图片索引, Op::Less, int(ClosedFolder))
                              .also(F::时间, Op::GreaterOrEqual, start.startOfDay())
                              .also(F::时间, Op::Less, end.addDays(1).startOfDay());
    if (filter.person) {
        condition.also(F::姓名, Op::Equal, filter.person->name);
        condition.also(F::性别, Op::Equal, filter.person->sex);
    }
    if (!filter.department.isEmpty())
        condition.also(F::送检科室, Op::Equal, filter.department);
    return condition;
}

bool MatchingRecords(RecordEngine &engine, const Filter &filter, std::vector<int> *numbers, DatabaseFailure *failure)
{
    if (!engine.RecordNumbers(ConditionOf(filter), numbers)) {
        *failure = engine.lastFailure();
        return false;
    }
    return true;
}

const QStringList &FieldNames()
{
    static const QStringList names = {F::时间, F::姓名, F::性别,     F::年龄,     F::年龄单位, F::地址标识,
                                      F::地址, F::诊断, F::送检科室, F::送检医师, F::检查医师};
    return names;
}

Row CellsOf(const QList<QVariant> &v)
{
    static const QStringList sexes = {u"未知"_s, u"男"_s, u"女"_s};
    static const QStringList units = {u"岁"_s, u"月"_s, u"天"_s};
    Row r;
    // A list shorter than FieldNames gives a row of empty cells.
    if (v.size() < FieldNames().size())
        return r;
    // The positions follow FieldNames: 2 is 性别, 4 is 年龄单位 and 5 is 地址标识.
    const int sex = v[2].toInt();
    const int unit = v[4].toInt();
    const int addressKind = v[5].toInt();
    r[0] = RecordSearch::dateText(v[0].toDateTime());
    r[1] = v[1].toString();
    // A sex or age unit outside its table gives an empty text, not a failure.
    r[2] = sex >= 0 && sex < sexes.size() ? sexes.at(sex) : QString();
    r[3] = v[3].toString() + (unit >= 0 && unit < units.size() ? units.at(unit) : QString());
    // Address kind 0 to 3 fills exactly one of the columns 4 to 7; any other kind leaves all four
    // empty.
    for (int kind = 0; kind < 4; ++kind)
        r[size_t(4 + kind)] = addressKind == kind ? v[6].toString() : QString();
    r[8] = v[7].toString();
    r[9] = v[8].toString();
    r[10] = v[9].toString();
    r[11] = v[10].toString();
    return r;
}

RowReader::RowReader(RecordEngine &engine) : m_engine(engine)
{
    const QStringList &names = FieldNames();
    const FieldList fields = engine.Fields();
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (int f = 0; f < fields.size(); ++f) {
            // Names compare without case, and field numbers are 1-based. If several fields match,
            // the last one wins.
            if (fields.at(f).name.compare(names[i], Qt::CaseInsensitive) == 0)
                m_fields[size_t(i)] = f + 1;
        }
    }
}

bool RowReader::read(int number, Row *row, DatabaseFailure *failure)
{
    if (!m_engine.GoTo(number)) {
        *failure = {0, 0, u"no record %1"_s.arg(number)};
        return false;
    }
    QList<QVariant> v(qsizetype(m_fields.size()));
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // A field that was not found reads as an invalid value, so the read fails for every
        // record.
        v[qsizetype(i)] = m_fields[i] > 0 ? m_engine.Read(m_fields[i]) : QVariant();
        if (!v[qsizetype(i)].isValid()) {
            *failure = m_fields[i] > 0 ? m_engine.lastFailure() : DatabaseFailure{0, 0, u"a field is missing"_s};
            return false;
        }
    }
    *row = CellsOf(v);
    return true;
}

} // namespace SpreadsheetExport
