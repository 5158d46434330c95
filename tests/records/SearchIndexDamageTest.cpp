// A damaged search index: found by the check after open or by the read that
// meets it, never answering a search wrongly, made anew from the records,
// and never stopping a filing.
#include "Filing.h"
#include "RecordEngine.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

ExaminationEntry exam(int n)
{
    ExaminationEntry e;
    e.name = u"患者"_s + QString::number(n);
    e.sexText = n % 2 ? u"男"_s : u"女"_s;
    e.age = u"40"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"地址"_s;
    e.findings = n % 3 ? u"肝脏回声均匀，胆囊壁光滑。"_s : u"胆囊壁毛糙，胆总管不宽。"_s;
    e.time = QDateTime(QDate(2008, 1 + n % 12, 1 + n % 28), QTime(9, 0));
    return e;
}

// The criteria the fixture is searched with, each with the field it is
// looked for in, record by record.
struct Probe {
    SearchIndex::Column column;
    QString text;
    QString field;
};
const QList<Probe> Probes = {
    {SearchIndex::Column::Keyword, u"肝"_s, RecordField::描述},
    {SearchIndex::Column::Keyword, u"胆总管"_s, RecordField::描述},
    {SearchIndex::Column::Keyword, u"甲状腺"_s, RecordField::描述},
    {SearchIndex::Column::Name, u"患者1"_s, RecordField::姓名},
};

std::vector<int> plainSearch(RecordEngine &engine, const Probe &probe)
{
    std::vector<int> found;
    for (int n = 1; n <= engine.RecordCount(); ++n) {
        engine.GoTo(n);
        if (engine.Read(probe.field).toString().contains(probe.text))
            found.push_back(n);
    }
    return found;
}

// The same from the index; nothing when it cannot answer.
std::optional<std::vector<int>> indexSearch(RecordEngine &engine, const Probe &probe)
{
    std::vector<int> numbers;
    bool exact = false;
    if (!engine.SearchRecords({{probe.column, probe.text}}, &numbers, &exact))
        return std::nullopt;
    return numbers;
}

// Whether SQLite's own check finds the file's structure whole. A flip that
// breaks the index table's pages themselves (not only what they hold) is
// damage of the file, which the login's check reports; the index's own
// damage is what this check does not see.
bool structureWhole(const QString &path)
{
    sqlite3 *db = nullptr;
    bool whole = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            whole = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) == "ok";
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return whole;
}

// Every probe answered by the index as record by record.
bool answersRight(RecordEngine &engine)
{
    for (const Probe &probe : Probes) {
        const std::optional<std::vector<int>> answer = indexSearch(engine, probe);
        if (!answer || *answer != plainSearch(engine, probe))
            return false;
    }
    return true;
}

} // namespace

class SearchIndexDamageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_whole;

    // A fresh copy of the fixture: 90 examinations, their findings in the index.
    QString copyOfWhole(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        return QFile::copy(m_whole, path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        m_whole = m_dir.filePath(u"whole.edb"_s);
        RecordEngine engine;
        QVERIFY(CreateRecordDatabase(engine, m_whole));
        QVERIFY(engine.Open(m_whole, RecordSchema::DatabaseAlias));
        for (int n = 0; n < 90; ++n)
            QVERIFY(Filing::FileExamination(engine, exam(n)).ok);
    }

    // Every leaf page of the index's data with 32 bytes flipped: after the
    // check, the index is known to be damaged, or it answers as the records
    // do. A damaged one is made anew and answers right again.
    void damagedIndexNeverAnswersWrongly()
    {
        const QList<qint64> pages = PageFlip::pagesOf(m_whole, "search_index_data", true);
        QVERIFY(!pages.isEmpty());
        int found = 0;
        for (const qint64 page : pages) {
            for (const int offset : {-64, -600, -1500}) {
                const QString path = copyOfWhole(u"flipped.edb"_s);
                QVERIFY(PageFlip::flip(path, page, offset, 32, quint32(page * 7 + offset)));
                if (!structureWhole(path))
                    continue;
                RecordEngine engine;
                QVERIFY2(engine.Open(path, RecordSchema::DatabaseAlias), qPrintable(engine.lastError()));
                QTRY_VERIFY(!engine.SearchIndexChecking());
                const QString where = u"page %1 at %2"_s.arg(page).arg(offset);
                if (engine.SearchIndexDamaged()) {
                    ++found;
                    QVERIFY2(!indexSearch(engine, Probes.first()), qPrintable(where));
                    QVERIFY2(engine.BuildSearchIndex(), qPrintable(where + engine.lastError()));
                    QVERIFY(!engine.SearchIndexDamaged());
                    QVERIFY2(answersRight(engine), qPrintable(where));
                    continue;
                }
                // A read that fails in the index is no answer: the caller tests record by record.
                for (const Probe &probe : Probes) {
                    const std::optional<std::vector<int>> answer = indexSearch(engine, probe);
                    if (answer)
                        QVERIFY2(*answer == plainSearch(engine, probe), qPrintable(where + u" "_s + probe.text));
                }
                // ... and one that failed marks the index for a rebuild.
                if (engine.SearchIndexDamaged())
                    ++found;
            }
        }
        QVERIFY(found > 0);
    }

    // The index's structure record damaged: writing the index fails, yet
    // the filing is made and nothing of it lost; the index is out of the
    // file and made anew from the records, the new examination with them.
    void filingSucceedsPastDamagedIndex()
    {
        const QString path = copyOfWhole(u"structure.edb"_s);
        QVERIFY(PageFlip::flipValue(path, "search_index_data", "block", 10, 32, 5));
        RecordEngine engine;
        QVERIFY2(engine.Open(path, RecordSchema::DatabaseAlias), qPrintable(engine.lastError()));
        const int before = engine.RecordCount();
        ExaminationEntry e = exam(90);
        e.findings = u"甲状腺结节"_s;
        const FilingResult filed = Filing::FileExamination(engine, e);
        QVERIFY2(filed.ok, qPrintable(engine.lastError()));
        QVERIFY(engine.RecordCount() > before);
        QVERIFY(engine.SearchIndexDamaged());
        QVERIFY(!indexSearch(engine, Probes.first()));
        QVERIFY(Filing::FileExamination(engine, exam(91)).ok);
        QVERIFY(engine.BuildSearchIndex());
        QVERIFY(engine.HasSearchIndex() && !engine.SearchIndexDamaged());
        QCOMPARE(plainSearch(engine, Probes.at(2)).size(), size_t(1));
        QVERIFY(answersRight(engine));
        engine.CloseAll();
        // The file as left is one of ours, with its index.
        QVERIFY2(engine.Open(path, RecordSchema::DatabaseAlias), qPrintable(engine.lastError()));
        QTRY_VERIFY(!engine.SearchIndexChecking());
        QVERIFY(engine.HasSearchIndex() && !engine.SearchIndexDamaged());
    }
};

QTEST_GUILESS_MAIN(SearchIndexDamageTest)
#include "SearchIndexDamageTest.moc"
