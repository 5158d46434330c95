#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class RecordEngine;
class SearchCursor;
class RecordTreeIndex;

// The four criteria of a record search, each with every space removed; an
// empty criterion takes no part.
struct SearchCriteria {
    QString name;
    QString referrer;
    QString examiner;
    QString keyword;

    static SearchCriteria fromTexts(const QString &name, const QString &referrer, const QString &examiner,
                                    const QString &keyword);
    bool isEmpty() const;
};

// Finding records by patient name, referring doctor, examining doctor and a
// free keyword. The rule is a test of each record in table order; search()
// gives the same answer from the database's search index (SearchIndex).
namespace RecordSearch {

// The date as the keyword is looked for in it: 2008年3月15日, then 9时, 5分 and
// 7秒 as far as they are not 0 (nothing after a midnight); empty for no date.
QString dateText(const QDateTime &when);

// The keyword test on the current record: 男 and 男性 ask for 性别 1, 女 and 女性
// for 2; any other keyword is looked for in the fields 11 to 24 as text,
// ignoring the case of ASCII letters.
bool MatchesKeyword(RecordEngine &engine, const QString &keyword);
// Every non-empty criterion holds for the current record: the name and the
// doctors as substrings of 姓名, 送检医师 and 检查医师 in exact case, then the keyword.
bool matchesCurrent(RecordEngine &engine, const SearchCriteria &criteria);

// Node indexes (record number - 1) of the matching records of the current
// database in table order, testing every record.
std::vector<int> plainSearch(RecordEngine &engine, const SearchCriteria &criteria);
// The same answer from the search index; a database without one (a read-only
// file written before it existed) is searched record by record.
std::vector<int> search(RecordEngine &engine, const SearchCriteria &criteria);
// The same answer read in slices, on any thread (SearchJob); null when the
// index cannot answer and the records must be tested one by one.
std::unique_ptr<SearchCursor> startSearch(RecordEngine &engine, const SearchCriteria &criteria,
                                          qint64 sliceRows = 8192);

// The texts of the node and its folders from the top, joined by "\", for
// example 2008年\3月\15—name; empty for an index the tree does not hold.
QString NodePath(const RecordTreeIndex &tree, int index);

} // namespace RecordSearch
