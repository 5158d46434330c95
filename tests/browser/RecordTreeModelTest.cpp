/*
 * Exercises RecordTreeModel, a Qt item model over a flat RecordTreeIndex in which each node holds
 * a parent node number, a text and two icon codes. Each test builds a tree, loads it with
 * replaceTree, and checks that node numbers and model indexes map both ways through indexOfNode
 * and nodeOf. Where attached, QAbstractItemModelTester checks every signal and answer for
 * consistency. Appending, icon changes, subtree removal with renumbering, the icon pixmaps and a
 * very wide tree in a real view are each covered.
 */
#include "RecordTreeModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QPersistentModelIndex>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// 2008年 (0) > 3月 (1) > 15—A (2); 4月 (3) > 2—B (4), 9—C (5); 2009年 (6) > 1月 (7) > 1—D (8)
RecordTreeIndex sampleTree()
{
    // append returns the new node's number, counted from 0 in append order, and takes -1 as the
    // parent of a top-level node; the last two arguments come back as IconRole and
    // SelectedIconRole.
    RecordTreeIndex t;
    const int y = t.append(-1, u"2008年"_s, 4, 5);
    const int m3 = t.append(y, u"3月"_s, 4, 5);
    t.append(m3, u"15—A"_s, 0, 1);
    const int m4 = t.append(y, u"4月"_s, 6, 7);
    t.append(m4, u"2—B"_s, 2, 3);
    t.append(m4, u"9—C"_s, 0, 1);
    const int y2 = t.append(-1, u"2009年"_s, 4, 5);
    const int m1 = t.append(y2, u"1月"_s, 4, 5);
    t.append(m1, u"1—D"_s, 2, 3);
    return t;
}

} // namespace

class RecordTreeModelTest : public QObject {
    Q_OBJECT

private slots:
    void structureAndRoles()
    {
        RecordTreeModel model;
        // The tester is attached while the model is still empty, so it also checks the signals
        // that replaceTree and clearTree send.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceTree(sampleTree());
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex m4 = model.indexOfNode(3);
        QCOMPARE(m4.data().toString(), u"4月"_s);
        QCOMPARE(model.rowCount(m4), 2);
        QCOMPARE(model.parent(m4), model.indexOfNode(0));
        // Row 1 under 4月 is 9—C, node 5, appended with icons 0 and 1; 4月 itself was appended with
        // 6 and 7.
        QCOMPARE(model.nodeOf(model.index(1, 0, m4)), 5);
        QCOMPARE(model.index(1, 0, m4).data(RecordTreeModel::IconRole).toInt(), 0);
        QCOMPARE(m4.data(RecordTreeModel::SelectedIconRole).toInt(), 7);
        QCOMPARE(model.nodeOf({}), -1);
        model.clearTree();
        QCOMPARE(model.rowCount(), 0);
    }

    void appendAndIcons()
    {
        RecordTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceTree(sampleTree());
        // The sample holds nodes 0 to 8, so the next node is 9; its parent 1月 already had 1—D,
        // giving two rows.
        const int n = model.appendNode(7, u"2—E"_s, 0, 1);
        QCOMPARE(n, 9);
        QCOMPARE(model.rowCount(model.indexOfNode(7)), 2);
        const int y = model.appendNode(-1, u"2007年"_s, 4, 5);
        const int m = model.appendNode(y, u"5月"_s, 4, 5);
        QCOMPARE(model.parent(model.indexOfNode(m)), model.indexOfNode(y));
        model.setNodeIcons(3, 4, 5);
        QCOMPARE(model.indexOfNode(3).data(RecordTreeModel::IconRole).toInt(), 4);
    }

    void removeSubtreeKeepsLaterIndexesValid()
    {
        RecordTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceTree(sampleTree());
        const QPersistentModelIndex d(model.indexOfNode(8));
        const QPersistentModelIndex m4(model.indexOfNode(3));
        // Nodes 1 and 2 go, and each later node moves down by two: 4月 from 3 to 1, 1—D from 8 to
        // 6, while the persistent indexes follow their rows.
        model.removeSubtree(1, 2); // 3月 with its examination
        QVERIFY(d.isValid());
        QCOMPARE(d.data().toString(), u"1—D"_s);
        QCOMPARE(model.nodeOf(d), 6);
        QCOMPARE(m4.data().toString(), u"4月"_s);
        QCOMPARE(model.nodeOf(m4), 1);
        QCOMPARE(model.rowCount(model.indexOfNode(0)), 1);
        // 2008年 now spans nodes 0 to 3; the expected numbers show all four go, so 1—D moves from 6
        // to 2.
        model.removeSubtree(0, 3); // the whole year 2008
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.nodeOf(d), 2);
    }

    void iconsAreDistinctAndSized()
    {
        const RecordTreeIcons icons;
        QList<QImage> images;
        // Each code from 0 below Count must give a 30×30 image whose pixels differ from every
        // earlier one.
        for (int code = 0; code < RecordTreeIcons::Count; ++code) {
            const QImage image = icons.pixmap(code).toImage();
            QCOMPARE(image.size(), QSize(30, 30));
            QVERIFY(!images.contains(image));
            images.append(image);
        }
    }

    void viewShowsLargeTreeLazily()
    {
        RecordTreeIndex big;
        const int y = big.append(-1, u"2020年"_s, 4, 5);
        const int m = big.append(y, u"1月"_s, 4, 5);
        // Examinations alternate between the icon pairs 0/1 and 2/3, all under one month.
        for (int i = 0; i < 100000; ++i)
            big.append(m, u"1—某"_s, i % 2 ? 0 : 2, i % 2 ? 1 : 3);
        RecordTreeModel model;
        model.replaceTree(std::move(big));
        QTreeView view;
        view.setModel(&model);
        view.resize(216, 637);
        // Expands and shows 100000 rows in a small window; the test requires this to finish and
        // the month to keep every child.
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(model.rowCount(model.indexOfNode(1)), 100000);
    }
};

// QTEST_MAIN supplies main() and the application object that the views and pixmaps need.
QTEST_MAIN(RecordTreeModelTest)
#include "RecordTreeModelTest.moc"
