#pragma once

#include "Condition.h"
#include "DatabaseFailure.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class RecordEngine;

// What the export writes: which examinations (a period, a department, one
// person) and the twelve text cells of each, read from the current database.
namespace SpreadsheetExport {

inline constexpr int ColumnCount = 12;
using Row = std::array<QString, ColumnCount>;

// Row 1 of the sheet.
const Row &Headers();
// "A" to "Z" for 1 to 26, then "AA" and on.
QString ColumnLetter(int n);
// yyyymmdd of the date; the time of day does not count.
int DateKey(const QDateTime &dateTime);

struct Person {
    QString name;
    int sex = 0;
};

struct Filter {
    QDate first; // the two ends of the period, in either order
    QDate second;
    QString department; // empty: every department
    std::optional<Person> person;
};

// The department of the filter from the text of the department box: every
// department for "所有科" or nothing, else the text with all spaces removed.
QString DepartmentFilter(const QString &boxText);

// The file a workbook is written to for the name chosen in the save dialog:
// ".xlsx" is added to a name without an extension and takes the place of
// ".xls", whose old format the workbook is not.
QString WorkbookPath(const QString &chosen);

// The condition the filter stands for.
Condition ConditionOf(const Filter &filter);
// Record numbers of the examinations that pass the filter, in table order.
bool MatchingRecords(RecordEngine &engine, const Filter &filter, std::vector<int> *numbers, DatabaseFailure *failure);
// The fields a row is made of, and the row's cells from their values as Read
// gives them, in that order.
const QStringList &FieldNames();
Row CellsOf(const QList<QVariant> &values);

// Reads the cells of examinations, the fields found once by name.
class RowReader {
public:
    explicit RowReader(RecordEngine &engine);
    // The cells of the examination with that record number.
    bool read(int number, Row *row, DatabaseFailure *failure);

private:
    RecordEngine &m_engine;
    std::array<int, 11> m_fields{}; // field numbers, 0 when missing
};

} // namespace SpreadsheetExport
