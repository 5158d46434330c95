/*
 * Checks the record layout, the node texts, and the tree that is built from the records' parent
 * indexes. Each test first appends rows with appendTreeRow, then calls BuildRecordTree and
 * compares a dump of the result with expected lines. A test can also step through the records and
 * compare field values. createOpen gives every test its own new database, so no rows carry over
 * from one test to the next. initTestCase must start the store first, and it skips the whole case
 * when the server is missing.
 */
#include "RecordFixtures.h"
#include "RecordTreeIndex.h"
#include "StoreUnderTest.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Prints the tree as indented lines "text(icon)" in pre-order.
QStringList dump(const RecordTreeIndex &tree, int parent = -1, int depth = 0)
{
    QStringList out;
    for (int child : tree.children(parent)) {
        const auto &n = tree.node(child);
        // Each node prints as text(icon/selectedIcon), indented two spaces per level of depth, so
        // the month under a year prints as "  3月(4/5)".
        out << QString(depth * 2, u' ') + tree.text(child) + u'(' + QString::number(n.icon) + u'/' +
                   QString::number(n.selectedIcon) + u')';
        // The recursion follows straight after its own node, which gives pre-order: a folder's
        // whole subtree is printed before its next sibling.
        out << dump(tree, child, depth + 1);
    }
    return out;
}

} // namespace

class RecordSchemaTest : public QObject {
    Q_OBJECT

private:
    StoreUnderTest m_store;
    int m_serial = 0;
    bool createOpen(RecordEngine &engine)
    {
        // The serial is incremented before use, so the first database is db1, and every call,
        // including each data row of buildTree, gets a name not used before.
        const QString path = m_store.address(u"db"_s + QString::number(++m_serial));
        // The && means the open is attempted only after the creation succeeded.
        return CreateRecordDatabase(engine, path) && engine.Open(path, RecordSchema::DatabaseAlias);
    }

private slots:
    void initTestCase()
    {
        if (m_store.serverMissing())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }

    void layoutIsKeptInTheFile()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine));
        const FieldList fields = engine.Fields();
        QCOMPARE(fields.size(), 25);
        QCOMPARE(fields, RecordSchema::fields());
        // Spot checks against the documented layout: number, name, type, length.
        QCOMPARE(fields.at(1).name, u"项目索引"_s);
        QCOMPARE(fields.at(10).name, u"项目名称"_s);
        QCOMPARE(fields.at(10).length, 30);
        QCOMPARE(fields.at(15).name, u"地址标识"_s);
        QCOMPARE(fields.at(16).length, 40);
        QCOMPARE(fields.at(18).type, FieldType::Memo);
        QCOMPARE(fields.at(23).type, FieldType::DateTime);
        QCOMPARE(fields.at(24).name, u"图象"_s);
        QCOMPARE(fields.at(24).type, FieldType::Bytes);
        engine.AddBlankRecord();
        QCOMPARE(engine.Read(12).toString(), QString()); // 姓名 by number
    }

    void nodeTexts()
    {
        QCOMPARE(RecordSchema::yearFolderName(2008), u"2008年"_s);
        QCOMPARE(RecordSchema::monthFolderName(3), u"3月"_s);
        QCOMPARE(RecordSchema::examinationName(15, u"张三"_s), u"15—张三"_s);
    }

    void buildTree_data()
    {
        QTest::addColumn<QList<TreeRow>>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty table") << QList<TreeRow>{} << QStringList{};
        // Each row is {parent, text, icon}, and the selected icon comes out as icon + 1. For
        // example, row 4 ("2—B") has parent 3 ("4月") and icon 2, so it prints as "    2—B(2/3)" at
        // depth 2.
        QTest::newRow("statistics example") << QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—A"_s, 0},
                                                              {0, u"4月"_s, 6},     {3, u"2—B"_s, 2}, {3, u"9—C"_s, 0}}
                                            << QStringList{u"2008年(4/5)"_s, u"  3月(4/5)"_s,   u"    15—A(0/1)"_s,
                                                           u"  4月(6/7)"_s,  u"    2—B(2/3)"_s, u"    9—C(0/1)"_s};
        // The 2007 folder stays after the 2008 folder, because nodes keep their table order and
        // are not sorted by year.
        QTest::newRow("later year filed earlier comes after")
            << QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"5月"_s, 4}, {1, u"1—A"_s, 0},
                              {-1, u"2007年"_s, 4}, {3, u"5月"_s, 4}, {4, u"2—B"_s, 2}}
            << QStringList{u"2008年(4/5)"_s, u"  5月(4/5)"_s, u"    1—A(0/1)"_s,
                           u"2007年(4/5)"_s, u"  5月(4/5)"_s, u"    2—B(2/3)"_s};
        // Row 3 names parent 1 ("5月" of 2008), but the 2009 folder at index 2 is now the current
        // year, so "3—X" is placed at depth 0.
        QTest::newRow("parent outside the current year goes to the top")
            << QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"5月"_s, 4}, {-1, u"2009年"_s, 4}, {1, u"3—X"_s, 0}}
            << QStringList{u"2008年(4/5)"_s, u"  5月(4/5)"_s, u"2009年(4/5)"_s, u"3—X(0/1)"_s};
    }
    void buildTree()
    {
        QFETCH(QList<TreeRow>, rows);
        QFETCH(QStringList, expected);
        RecordEngine engine;
        QVERIFY(createOpen(engine));
        for (const TreeRow &row : rows)
            QVERIFY(appendTreeRow(engine, row));
        const RecordTreeIndex tree = BuildRecordTree(engine);
        QCOMPARE(dump(tree), expected);
        // No row is dropped, even when it is moved to the top, so the node count equals the row
        // count.
        QCOMPARE(tree.size(), rows.size());
        // Node index = table position: every node's parent is its 父项索引 when the invariants hold.
        for (int i = 0; i < tree.size(); ++i) {
            // Nodes without a parent are skipped. That skips "3—X", whose row says 1 but whose
            // node is at the top.
            if (tree.node(i).parent >= 0)
                QCOMPARE(tree.node(i).parent, rows.at(i).parent);
        }
    }

    void removeRunShiftsIndexes()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine));
        for (const TreeRow &row : QList<TreeRow>{{-1, u"2008年"_s, 4},
                                                 {0, u"3月"_s, 4},
                                                 {1, u"15—A"_s, 0},
                                                 {0, u"4月"_s, 4},
                                                 {3, u"2—B"_s, 2},
                                                 {3, u"9—C"_s, 0}})
            QVERIFY(appendTreeRow(engine, row));
        RecordTreeIndex tree = BuildRecordTree(engine);
        // After nodes 1 and 2 ("3月" and "15—A") are removed, "4月" moves to index 1 and its
        // children move to indexes 2 and 3.
        tree.removeRun(1, 2);
        QCOMPARE(dump(tree), (QStringList{u"2008年(4/5)"_s, u"  4月(4/5)"_s, u"    2—B(2/3)"_s, u"    9—C(0/1)"_s}));
        QCOMPARE(tree.node(2).parent, 1);
        // row is the position among siblings: "4月" is now the first child of the year, and "9—C"
        // is the second child of "4月".
        QCOMPARE(tree.node(1).row, 0);
        QCOMPARE(tree.node(3).row, 1);
    }

    void invariantsAfterFilling()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine));
        for (const TreeRow &row :
             QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—A"_s, 0}, {1, u"16—B"_s, 2}})
            QVERIFY(appendTreeRow(engine, row));
        for (int n = 1; n <= engine.RecordCount(); ++n) {
            engine.GoTo(n);
            // 项目索引 is zero-based and 项目编号 is one-based, so record n holds n-1 and n.
            QCOMPARE(engine.Read(RecordField::项目索引).toInt(), n - 1);
            QCOMPARE(engine.Read(RecordField::项目编号).toInt(), n);
        }
        // Filing's lookups: the last year folder and the last month of that year.
        engine.GoFirst();
        // The top-level rows are only the year at index 0, so the largest index among them is 0.0.
        QCOMPARE(engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, -1)), 0.0);
        QCOMPARE(engine.Read(RecordField::项目名称).toString(), u"2008年"_s);
        // Under the year (parent 0) the only month is index 1, "3月".
        QCOMPARE(engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, 0)), 1.0);
        QCOMPARE(engine.MaxValue(RecordField::项目编号), 4.0);
        // Both examinations were appended with parent 1, so both count here.
        QCOMPARE(engine.Count(Condition::equal(RecordField::父项索引, 1)), 2);
    }
};

QTEST_GUILESS_MAIN(RecordSchemaTest)
#include "RecordSchemaTest.moc"
