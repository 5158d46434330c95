/*
 * Tests records against search criteria and turns the same criteria into search index terms.
 * termsFor maps name, referrer and examiner onto index columns, and turns a sex keyword into a Sex
 * term instead of a keyword term, mirroring what MatchesKeyword tests. search asks the engine's
 * index first and falls back to plainSearch when there are no terms or the index fails. It
 * rechecks each hit with matchesCurrent when the index says its answer is not exact. Results are
 * node indexes, one less than record numbers.
 */
#include "RecordSearch.h"

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordTreeIndex.h"
#include "SearchCursor.h"
#include "SearchIndex.h"
#include "TextSpaces.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

namespace F = RecordField;

// The fields the keyword is looked for in, by number.
constexpr int FirstKeywordField = 11;
// Field numbers here are 1-based, so the range reads the fields at list positions 10 to 23.
constexpr int LastKeywordField = 24;

enum class Sex { Any, Male, Female };

// Only these four exact texts select a sex. The criteria have already lost their spaces in
// fromTexts, so " 男 " counts as well.
Sex sexAskedBy(const QString &keyword)
{
    if (keyword == u"男"_s || keyword == u"男性"_s)
        return Sex::Male;
    if (keyword == u"女"_s || keyword == u"女性"_s)
        return Sex::Female;
    return Sex::Any;
}

// Only ASCII letters have a case here: full-width and other letters are
// compared as they are.
QString asciiLower(QString text)
{
    // Only A to Z change: "CT" becomes "ct", while a full-width Ｃ stays as it is.
    for (QChar &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    }
    return text;
}

QString fieldText(const QVariant &value, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QString::number(value.toInt());
    case FieldType::Logical:
        // A logical field reads as "1" or "0", so the keyword "1" matches any set flag.
        return QString::number(value.toBool() ? 1 : 0);
    case FieldType::DateTime:
        return RecordSearch::dateText(value.toDateTime());
    case FieldType::Bytes:
        // Byte fields give empty text, which a non-empty keyword never matches.
        return {};
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return value.toString();
}

// The criteria as the index looks them up.
QList<SearchIndex::Term> termsFor(const SearchCriteria &criteria)
{
    using SearchIndex::Column;
    QList<SearchIndex::Term> terms;
    if (!criteria.name.isEmpty())
        terms.append({Column::Name, criteria.name});
    if (!criteria.referrer.isEmpty())
        terms.append({Column::Referrer, criteria.referrer});
    if (!criteria.examiner.isEmpty())
        terms.append({Column::Examiner, criteria.examiner});
    // A sex keyword becomes a Sex term with "1" or "2", the same values MatchesKeyword compares 性别
    // with.
    switch (sexAskedBy(criteria.keyword)) {
    case Sex::Male:
        terms.append({Column::Sex, u"1"_s});
        break;
    case Sex::Female:
        terms.append({Column::Sex, u"2"_s});
        break;
    case Sex::Any:
        if (!criteria.keyword.isEmpty())
            terms.append({Column::Keyword, criteria.keyword});
        break;
    }
    return terms;
}

} // namespace

SearchCriteria SearchCriteria::fromTexts(const QString &name, const QString &referrer, const QString &examiner,
                                         const QString &keyword)
{
    // Every criterion loses its spaces, so a criterion made only of spaces counts as empty.
    return {withoutSpaces(name), withoutSpaces(referrer), withoutSpaces(examiner), withoutSpaces(keyword)};
}

bool SearchCriteria::isEmpty() const
{
    return name.isEmpty() && referrer.isEmpty() && examiner.isEmpty() && keyword.isEmpty();
}

namespace RecordSearch {

QString dateText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate d = when.date();
    const QTime t = when.time();
    QString text =
        QString::number(d.year()) + u"年"_s + QString::number(d.month()) + u"月"_s + QString::number(d.day()) + u"日"_s;
    // At midnight only the date is given. 9:00:00 adds "9时", and 9:00:07 adds "9时0分7秒", because
    // the minute is written whenever a later part is not zero.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return text;
    text += QString::number(t.hour()) + u"时"_s;
    if (t.minute() == 0 && t.second() == 0)
        return text;
    text += QString::number(t.minute()) + u"分"_s;
    if (t.second() != 0)
        text += QString::number(t.second()) + u"秒"_s;
    return text;
}

bool MatchesKeyword(RecordEngine &engine, const QString &keyword)
{
    switch (sexAskedBy(keyword)) {
    case Sex::Male:
        return engine.Read(F::性别).toInt() == 1;
    case Sex::Female:
        return engine.Read(F::性别).toInt() == 2;
    case Sex::Any:
        break;
    }
    const FieldList fields = engine.Fields();
    const QString wanted = asciiLower(keyword);
    // The loop also stops at the last field the table has; at(number - 1) turns the field number
    // into a list position.
    for (int number = FirstKeywordField; number <= LastKeywordField && number <= fields.size(); ++number) {
        const QString text = fieldText(engine.Read(number), fields.at(number - 1).type);
        if (asciiLower(text).contains(wanted))
            return true;
    }
    return false;
}

bool matchesCurrent(RecordEngine &engine, const SearchCriteria &criteria)
{
    if (!criteria.name.isEmpty() && !engine.Read(F::姓名).toString().contains(criteria.name))
        return false;
    if (!criteria.referrer.isEmpty() && !engine.Read(F::送检医师).toString().contains(criteria.referrer))
        return false;
    if (!criteria.examiner.isEmpty() && !engine.Read(F::检查医师).toString().contains(criteria.examiner))
        return false;
    return criteria.keyword.isEmpty() || MatchesKeyword(engine, criteria.keyword);
}

std::vector<int> plainSearch(RecordEngine &engine, const SearchCriteria &criteria)
{
    std::vector<int> found;
    const int count = engine.RecordCount();
    // Record numbers start at 1; each match is stored as its node index, number - 1.
    for (int number = 1; number <= count; ++number) {
        engine.GoTo(number);
        if (matchesCurrent(engine, criteria))
            found.push_back(number - 1);
    }
    return found;
}

std::unique_ptr<SearchCursor> startSearch(RecordEngine &engine, const SearchCriteria &criteria, qint64 sliceRows)
{
    const QList<SearchIndex::Term> terms = termsFor(criteria);
    // Null when no criterion maps to a term, which the caller takes as the sign to test the
    // records one by one.
    return terms.isEmpty() ? nullptr : engine.StartSearch(terms, sliceRows);
}

std::vector<int> search(RecordEngine &engine, const SearchCriteria &criteria)
{
    const QList<SearchIndex::Term> terms = termsFor(criteria);
    std::vector<int> numbers;
    bool exact = false;
    // Without terms, or when the index cannot answer, every record is tested instead.
    if (terms.isEmpty() || !engine.SearchRecords(terms, &numbers, &exact))
        return plainSearch(engine, criteria);
    std::vector<int> found;
    found.reserve(numbers.size());
    for (int number : numbers) {
        // Terms longer than the index's runs: the record holds all their runs,
        // the rule decides.
        if (!exact && !(engine.GoTo(number) && matchesCurrent(engine, criteria)))
            continue;
        found.push_back(number - 1);
    }
    return found;
}

QString NodePath(const RecordTreeIndex &tree, int index)
{
    if (index < 0 || index >= tree.size())
        return {};
    QStringList texts;
    // Parents are followed up to -1, and prepending puts the top folder first.
    for (int v = index; v != -1; v = tree.node(v).parent)
        texts.prepend(tree.text(v));
    return texts.join(u'\\');
}

} // namespace RecordSearch
