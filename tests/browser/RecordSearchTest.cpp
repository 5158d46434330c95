// Record search: the rule on a fixture database, the index-backed search
// equal to it on every case, after every kind of change, on a database
// written before the index existed, and on a randomised comparison.
#include "RecordSearch.h"
#include "Filing.h"
#include "RecordDatabaseSession.h"
#include "RecordEngine.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordTreeIndex.h"
#include "SampleRecords.h"
#include "SearchCursor.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

// Everything file() copies into an ExaminationEntry; the other entry fields get the same values
// for every examination.
struct Exam {
    QString name;
    QString sex;
    QDateTime time;
    QString findings;
    QString department;
    QString referrer;
    QString examiner;
    QString remarks;
};

// 0 2008年 > 1 3月 > 2 15—王伟, 3 16—李娜; 4 4月 > 5 2—LiMing; 6 2007年 > 7 1月 > 8 1—丁
const QList<Exam> Exams = {
    {u"王 伟"_s,
     u"男"_s,
     QDateTime(QDate(2008, 3, 15), QTime(8, 0)),
     u"肝脏回声均匀，CT提示\r\n胆总管\x01不宽，内径正常"_s,
     u"男科"_s,
     u"刘医生"_s,
     u"周明"_s,
     {}},
    {u"李娜"_s,
     u"女"_s,
     QDateTime(QDate(2008, 3, 16), QTime(0, 0)),
     u"胆囊壁毛糙 ＣＴ"_s,
     u"内科"_s,
     u"Li"_s,
     u"吴静"_s,
     {}},
    {u"Li Ming"_s, u"男"_s, QDateTime(QDate(2008, 4, 2), QTime(9, 30, 15)), u"abcXbcd"_s, u"外科"_s, u"陈医生"_s,
     u"周明"_s, u"引号\"测试"_s},
    {u"丁"_s, u"女"_s, QDateTime(QDate(2007, 1, 1), QTime(10, 0)), u"男性化"_s, u"内科"_s, u"刘医生"_s, u"吴静"_s, {}},
};

// Only the ok flag of FileExamination is returned; the age, unit, address caption and impression
// are the same for every filing.
bool file(RecordEngine &engine, const Exam &e)
{
    ExaminationEntry entry;
    entry.name = e.name;
    entry.sexText = e.sex;
    entry.age = u"30"_s;
    entry.ageUnitCaption = u"岁"_s;
    entry.addressCaption = u"地址"_s;
    entry.findings = e.findings;
    entry.impression = u"1、未见异常"_s;
    entry.remarks = e.remarks;
    entry.time = e.time;
    entry.referringDoctor = e.referrer;
    entry.examiningDoctor = e.examiner;
    entry.department = e.department;
    return Filing::FileExamination(engine, entry).ok;
}

SearchCriteria keyword(const QString &k)
{
    // A keyword-only criteria: name, referrer and examiner are empty.
    return SearchCriteria::fromTexts({}, {}, {}, k);
}

} // namespace

class RecordSearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordEngine m_engine;

    QString path(const QString &name) const { return m_dir.filePath(name + u".edb"_s); }
    // Four examinations make 9 records: two years, three months and four examinations, at the
    // positions in the comment above Exams.
    void makeFixture(const QString &name)
    {
        QVERIFY(CreateRecordDatabase(m_engine, path(name)));
        QVERIFY(m_engine.Open(path(name), RecordSchema::DatabaseAlias));
        for (const Exam &e : Exams)
            QVERIFY(file(m_engine, e));
        QCOMPARE(m_engine.RecordCount(), 9);
    }
    // The answer read in slices of two row ids, as a worker reads it;
    // {-2} when a slice failed.
    std::vector<int> sliced(const SearchCriteria &criteria)
    {
        // Slices hold two row ids each. A null cursor falls back to plainSearch, so the comparison
        // still holds for such criteria.
        std::unique_ptr<SearchCursor> cursor = RecordSearch::startSearch(m_engine, criteria, 2);
        if (!cursor) // the index cannot hold the criteria
            return RecordSearch::plainSearch(m_engine, criteria);
        std::vector<qint64> rowIds;
        while (!cursor->atEnd()) {
            if (!cursor->next(&rowIds))
                return {-2};
        }
        // Row ids become record numbers, and subtracting 1 gives node positions like
        // plainSearch's; record 3 becomes node 2.
        std::vector<int> nodes = m_engine.NumbersOfRowIds(rowIds);
        for (int &node : nodes)
            node -= 1;
        return nodes;
    }
    // The index's answers equal the rule's, which is `expected` when given.
    void compare(const SearchCriteria &criteria, const std::vector<int> &expected)
    {
        // The rule, the full index search and the sliced reads must all give the same nodes.
        const std::vector<int> plain = RecordSearch::plainSearch(m_engine, criteria);
        QCOMPARE(plain, expected);
        QCOMPARE(RecordSearch::search(m_engine, criteria), expected);
        QCOMPARE(sliced(criteria), expected);
    }
    void compare(const SearchCriteria &criteria)
    {
        const std::vector<int> plain = RecordSearch::plainSearch(m_engine, criteria);
        QCOMPARE(RecordSearch::search(m_engine, criteria), plain);
        QCOMPARE(sliced(criteria), plain);
    }

private slots:
    void cleanup() { m_engine.CloseAll(); }

    void search_data()
    {
        // The column order is the argument order of fromTexts.
        QTest::addColumn<QStringList>("criteria"); // name, referrer, examiner, keyword
        QTest::addColumn<std::vector<int>>("expected");
        auto row = [](const char *tag, QStringList criteria, std::vector<int> expected) {
            QTest::newRow(tag) << criteria << expected;
        };
        // Node 2 was filed as "王 伟"; the name matches whether it is typed with an ideographic
        // space or padded with ordinary spaces.
        row("name typed with an ideographic space", {u"王　伟"_s, {}, {}, {}}, {2});
        row("name typed with spaces", {u" 王 伟 "_s, {}, {}, {}}, {2});
        // Node 8 has 男性化 in its findings but is 女, so 男 alone finds only 2 and 5, while 男性化 finds
        // 8.
        row("男 asks for the sex, not the text", {{}, {}, {}, u"男"_s}, {2, 5});
        row("男性 likewise", {{}, {}, {}, u"男 性"_s}, {2, 5});
        row("女", {{}, {}, {}, u"女"_s}, {3, 8});
        row("a longer keyword starting with 男 is text", {{}, {}, {}, u"男科"_s}, {2});
        row("男性化 in the findings", {{}, {}, {}, u"男性化"_s}, {8});
        // 3月 finds the folder at node 1 and both examinations dated in March.
        row("a month folder and the dates of its month", {{}, {}, {}, u"3月"_s}, {1, 2, 3});
        // "ct" finds node 2's "CT", but only node 3 holds full-width "ＣＴ", and full-width "ｃｔ"
        // finds nothing.
        row("keyword ignores ASCII case", {{}, {}, {}, u"ct"_s}, {2});
        row("full-width letters as they are", {{}, {}, {}, u"ＣＴ"_s}, {3});
        row("full-width lower case is another letter", {{}, {}, {}, u"ｃｔ"_s}, {});
        // The name criterion keeps case: "li" finds nothing, "Li" finds node 5. The keyword "LI"
        // finds node 5 by name and node 3 by referrer.
        row("name keeps its case", {u"li"_s, {}, {}, {}}, {});
        row("name in its case", {u"Li"_s, {}, {}, {}}, {5});
        row("referring doctor", {{}, u"Li"_s, {}, {}}, {3});
        row("keyword over name and doctors", {{}, {}, {}, u"LI"_s}, {3, 5});
        // "abcXbcd" holds "abc" and "bcd" but not "abcd"; "ABCx" matches once case is ignored.
        row("every run present, the text not", {{}, {}, {}, u"abcd"_s}, {});
        row("four characters present", {{}, {}, {}, u"ABCx"_s}, {5});
        row("no match across two fields", {{}, {}, {}, u"伟1"_s}, {});
        row("punctuation and letters", {{}, {}, {}, u"均匀，c"_s}, {2});
        row("a double quote", {{}, {}, {}, u"\"测"_s}, {5});
        row("four characters after a line break", {{}, {}, {}, u"内径正常"_s}, {2});
        // \x01 sits between 胆总管 and 不宽: a keyword spanning it fails, and one after it matches.
        row("not across a control character", {{}, {}, {}, u"胆总管不"_s}, {});
        row("after a control character", {{}, {}, {}, u"不宽"_s}, {2});
        // Node 5 is 09:30:15. Node 3 at 00:00 shows no hour, so "16日0时" fails. Node 2 at 08:00
        // shows no minutes, so "8时0分" fails while "15日8时" matches.
        row("hours, minutes and seconds", {{}, {}, {}, u"9时30分15秒"_s}, {5});
        row("midnight has no hour", {{}, {}, {}, u"16日0时"_s}, {});
        row("no minutes when they are 0", {{}, {}, {}, u"8时0分"_s}, {});
        row("the hour", {{}, {}, {}, u"15日8时"_s}, {2});
        row("doctor and sex together", {{}, {}, u"吴静"_s, u"女"_s}, {3, 8});
        row("every criterion must hold", {{}, u"刘医生"_s, u"吴静"_s, u"肝"_s}, {});
        // Every record holds a 0 somewhere, folders included, such as 2008年 and 2007年.
        row("0 is in every record", {{}, {}, {}, u"0"_s}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        row("a control character", {{}, {}, {}, u"a\x1f"_s}, {});
        row("a character beyond the basic plane", {{}, {}, {}, u"𠀋"_s}, {});
    }
    void search()
    {
        QFETCH(QStringList, criteria);
        QFETCH(std::vector<int>, expected);
        // The fixture is rebuilt for every data row, and the index check makes sure the index path
        // is the one compared.
        makeFixture(u"cases"_s);
        QVERIFY(m_engine.HasSearchIndex());
        compare(SearchCriteria::fromTexts(criteria.at(0), criteria.at(1), criteria.at(2), criteria.at(3)), expected);
    }

    void nodePath()
    {
        makeFixture(u"paths"_s);
        const RecordTreeIndex tree = BuildRecordTree(m_engine);
        // The path shows "15—王伟" without the filed name's space; node 9 is past the last node, 8,
        // so its path is empty.
        QCOMPARE(RecordSearch::NodePath(tree, 2), u"2008年\\3月\\15—王伟"_s);
        QCOMPARE(RecordSearch::NodePath(tree, 4), u"2008年\\4月"_s);
        QCOMPARE(RecordSearch::NodePath(tree, 6), u"2007年"_s);
        QCOMPARE(RecordSearch::NodePath(tree, 9), QString());
    }

    // The triggers keep the index in the writing transaction: changed memo
    // and name, a subtree deleted with the records after it renumbered, and
    // a transaction undone.
    void indexFollowsEveryChange()
    {
        makeFixture(u"changes"_s);
        // Record 3 is node 2, 王 伟; new findings must drop 肝脏 from the index.
        QVERIFY(m_engine.GoTo(3));
        QVERIFY(m_engine.Write(F::描述, u"脾脏正常"_s));
        compare(keyword(u"肝脏"_s), {});
        compare(keyword(u"脾脏"_s), {2});

        // Delete 4月 with 2—LiMing and move the 2007 records up by two.
        QVERIFY(m_engine.BeginTransaction());
        // Removes nodes 4 and 5, 4月 and 2—LiMing. Renumbering from record 5 then moves 2007年 to 4
        // and 丁 to 6; parents above 5 drop by two, so 1月's parent 6 becomes 4 and 丁's parent 7
        // becomes 5.
        QVERIFY(m_engine.Delete(
            Condition(F::项目索引, Condition::Op::GreaterOrEqual, 4).also(F::项目索引, Condition::Op::LessOrEqual, 5)));
        QVERIFY(m_engine.PurgeDeleted());
        for (int n = 5; n <= m_engine.RecordCount(); ++n) {
            QVERIFY(m_engine.GoTo(n));
            const int parent = m_engine.Read(F::父项索引).toInt();
            QVERIFY(m_engine.Write(F::项目索引, n - 1));
            QVERIFY(m_engine.Write(F::父项索引, parent > 5 ? parent - 2 : parent));
        }
        QVERIFY(m_engine.Commit());
        compare(SearchCriteria::fromTexts(u"丁"_s, {}, {}, {}), {6});
        compare(keyword(u"LiMing"_s), {});
        // Seven records remain, and each still holds a 0.
        compare(keyword(u"0"_s), {0, 1, 2, 3, 4, 5, 6});

        QVERIFY(m_engine.BeginTransaction());
        QVERIFY(m_engine.GoTo(7));
        QVERIFY(m_engine.Write(F::姓名, u"戊"_s));
        // Inside the transaction the index already sees 戊; the rollback removes it together with
        // the write.
        compare(SearchCriteria::fromTexts(u"戊"_s, {}, {}, {}), {6});
        QVERIFY(m_engine.Rollback());
        compare(SearchCriteria::fromTexts(u"戊"_s, {}, {}, {}), {});
        compare(SearchCriteria::fromTexts(u"丁"_s, {}, {}, {}), {6});

        // A filing after all that lands in the index too.
        QVERIFY(file(m_engine, {u"己"_s,
                                u"女"_s,
                                QDateTime(QDate(2007, 1, 2), QTime(11, 0)),
                                u"甲状腺"_s,
                                u"内科"_s,
                                u"刘医生"_s,
                                u"吴静"_s,
                                {}}));
        // 己 is dated after 丁 in 1月, so it lands at node 7.
        compare(keyword(u"甲状腺"_s), {7});
    }

    // A file written before the index existed is searched record by record
    // until the index is built, once, in one transaction.
    void olderFileGetsItsIndex()
    {
        makeFixture(u"older"_s);
        m_engine.CloseAll();
        // The index is removed from the closed file, so the session opens a file as it was before
        // the index existed.
        QVERIFY(dropSearchIndex(path(u"older"_s)));
        RecordDatabaseSession session;
        QCOMPARE(session.open(path(u"older"_s)), RecordDatabaseSession::OpenResult::Ready);
        RecordEngine &engine = session.engine();
        QVERIFY(!engine.HasSearchIndex());
        QVERIFY(session.needsSearchIndex());
        const SearchCriteria men = keyword(u"男"_s);
        // Before the build the search goes record by record and gives the same answer as after.
        QCOMPARE(RecordSearch::search(engine, men), (std::vector<int>{2, 5}));
        QVERIFY(session.buildSearchIndex());
        QVERIFY(engine.HasSearchIndex());
        QVERIFY(!session.needsSearchIndex());
        QCOMPARE(RecordSearch::search(engine, men), (std::vector<int>{2, 5}));
        QCOMPARE(RecordSearch::search(engine, keyword(u"ＣＴ"_s)), (std::vector<int>{3}));
        // Writes after the build go through the new triggers.
        QVERIFY(engine.GoTo(9));
        QVERIFY(engine.Write(F::姓名, u"庚"_s));
        QCOMPARE(RecordSearch::search(engine, SearchCriteria::fromTexts(u"庚"_s, {}, {}, {})), (std::vector<int>{8}));
        session.close();
        // After reopening no build is asked for: the index and its triggers were kept in the file.
        QCOMPARE(session.open(path(u"older"_s)), RecordDatabaseSession::OpenResult::Ready);
        QVERIFY(!session.needsSearchIndex());
        QCOMPARE(RecordSearch::search(session.engine(), SearchCriteria::fromTexts(u"庚"_s, {}, {}, {})),
                 (std::vector<int>{8}));
    }

    // A sample database with records of a small mixed alphabet, so that
    // cases, widths, field ends and repeats meet often; criteria cut from the
    // records' own texts or made up.
    void randomisedComparison()
    {
        const QString sample = path(u"random"_s);
        QVERIFY(SampleRecords::write(sample, 300, 7));
        QVERIFY(m_engine.Open(sample, RecordSchema::DatabaseAlias));
        // A fixed seed makes a failing trial repeat on every run.
        QRandomGenerator random(20240601);
        // The alphabet includes %, _ and \, the pattern characters of SQL LIKE, as well as control
        // characters and line breaks.
        const QString alphabet = u"甲乙丙男女aAbBＡａ1２ 伟\"月\x01\r\n%_\\"_s;
        // The length is drawn from 0 to maxLength inclusive, so empty texts occur.
        auto text = [&](int maxLength) {
            QString t;
            for (int i = random.bounded(maxLength + 1); i > 0; --i)
                t += alphabet.at(random.bounded(int(alphabet.size())));
            return t;
        };
        for (int i = 0; i < 150; ++i) {
            // Hours of 0, 7 or 14, minutes of 0 or 30 and seconds of 0 or 15 reach the cases where
            // parts of the time are left out.
            const bool male = random.bounded(2) == 0;
            QVERIFY(
                file(m_engine, {text(6), male ? u"男"_s : u"女"_s,
                                QDateTime(QDate(2025, 1 + random.bounded(12), 1 + random.bounded(28)),
                                          QTime(random.bounded(3) * 7, random.bounded(2) * 30, random.bounded(2) * 15)),
                                text(40), text(4), text(4), text(4), text(8)}));
        }
        const int count = m_engine.RecordCount();
        const QList<QString> fields = {F::项目名称, F::姓名, F::描述, F::送检医师, F::检查医师, F::备注, F::地址};
        for (int trial = 0; trial < 120; ++trial) {
            QString k;
            // One trial in three uses a made-up keyword; the rest cut up to five characters from a
            // random field of a random record and flip the case of ASCII letters at random.
            if (trial % 3 == 0) {
                k = text(5);
            } else {
                QVERIFY(m_engine.GoTo(1 + random.bounded(count)));
                const QString source = m_engine.Read(fields.at(random.bounded(int(fields.size())))).toString();
                // An empty field gives from 0, and mid then yields an empty keyword.
                const int from = source.isEmpty() ? 0 : random.bounded(int(source.size()));
                k = source.mid(from, 1 + random.bounded(5));
                for (QChar &c : k) {
                    if (c.isLetter() && c.unicode() < 128 && random.bounded(2))
                        c = c.isUpper() ? c.toLower() : c.toUpper();
                }
            }
            // kind picks which one of the four criteria receives k.
            const int kind = random.bounded(4);
            const SearchCriteria criteria =
                SearchCriteria::fromTexts(kind == 0 ? k : QString(), kind == 1 ? k : QString(),
                                          kind == 2 ? k : QString(), kind == 3 ? k : QString());
            // An empty k gives empty criteria, which are skipped.
            if (criteria.isEmpty())
                continue;
            compare(criteria);
            // Stops at the first mismatch, so one failure is reported once rather than in many
            // trials.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(RecordSearchTest)
#include "RecordSearchTest.moc"
