// The record tree and the record view driven through the real main window:
// only a mouse click shows a node, the right-click menu per node kind and its
// place, expanding and collapsing with the stored icons, and what the view
// keeps when it shows a folder.
#include "RecordsPage.h"
#include "Canvas.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "ProcessValues.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordTreeModel.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using TestSupport::named;
namespace F = RecordField;

namespace {

// 2008年 > 3月 > 15—甲, 16—乙; 4月 (stored open) > 2—丙; 2007年 > 1月 > 1—丁.
struct Exam {
    QString name;
    // The department index is written as the text 内科 or 外科 to the 送检科室 field.
    int department; // 0 内科, 1 外科
    // Written to 年龄单位; 甲's unit 1 makes the age label read 月.
    int unit;
    // Written to 地址标识; addressLine shows 0 as 地址, 1 as 住院号, 2 as 门诊号 and 3 as 床号.
    int addressKind;
};
// Each entry's position is its node number, and a parent is given as an earlier position. Icon 4
// marks a closed folder, 6 a folder stored open, and 0 or 2 an examination. Folders carry an empty
// Exam and get no fields.
const QList<std::pair<TreeRow, Exam>> Rows = {
    {{-1, u"2008年"_s, 4}, {}},
    {{0, u"3月"_s, 4}, {}},
    {{1, u"15—甲"_s, 0}, {u"甲"_s, 0, 1, 1}},
    {{1, u"16—乙"_s, 2}, {u"乙"_s, 1, 0, 3}},
    {{0, u"4月"_s, 6}, {}},
    {{4, u"2—丙"_s, 0}, {u"丙"_s, 0, 2, 2}},
    {{-1, u"2007年"_s, 4}, {}},
    {{6, u"1月"_s, 4}, {}},
    {{7, u"1—丁"_s, 2}, {u"丁"_s, 1, 0, 0}},
};

// Returns the SHA-256 of the whole file, or an empty array if the file cannot be opened;
// damagedRecord compares two digests to show that no byte changed.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

class RecordsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    MainWindow *m_w = nullptr;
    // Set by openLoggedIn and used by the click helpers; cleanup clears it together with the
    // fixture.
    QTreeView *m_tree = nullptr;

    QString databasePath() const { return m_f->documents.filePath(u"records.edb"_s); }
    void openLoggedIn(bool damaged = false)
    {
        // The database is built in full before the window opens, so the login reads it.
        const QString db = databasePath();
        {
            RecordEngine engine;
            if (!CreateRecordDatabase(engine, db) || !engine.Open(db, u"x"_s))
                qFatal("cannot create the database");
            // Rows are appended in order, so node n becomes record n + 1, the numbering that
            // stored and goToNode rely on.
            for (const auto &[row, exam] : Rows) {
                appendTreeRow(engine, row);
                if (exam.name.isEmpty())
                    continue;
                engine.Write(F::姓名, exam.name);
                engine.Write(F::送检科室, exam.department == 0 ? u"内科"_s : u"外科"_s);
                engine.Write(F::年龄单位, exam.unit);
                engine.Write(F::地址标识, exam.addressKind);
                // Every examination gets the same date and time.
                engine.Write(F::时间, QDateTime(QDate(2008, 3, 15), QTime(8, 0)));
            }
        }
        // The engine's scope has closed by now, so the file is damaged only after that engine is
        // gone.
        if (damaged && !damageSideTable(db, 18)) // 描述
            qFatal("cannot damage the database");
        // Points the program's settings at the new database before the main window is opened.
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s);
        m_w = &m_f->open();
        QVERIFY(WindowFixture::logIn(*m_w));
        // Tab 2 holds the record tree that every helper below uses.
        m_w->tabs()->setCurrentIndex(2);
        m_tree = named<QTreeView>(m_w, u"树型框1"_s);
    }
    QModelIndex indexOf(int node) { return m_w->recordTree()->indexOfNode(node); }
    QPoint centreOf(int node)
    {
        // Scrolling first keeps the row inside the viewport, so visualRect gives a point that a
        // click actually reaches.
        m_tree->scrollTo(indexOf(node));
        return m_tree->visualRect(indexOf(node)).center();
    }
    void click(int node) { QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, centreOf(node)); }
    QString shownName() { return named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->text(); }
    // Reads integer fields of node's record, node + 1. It moves the engine's current record as it
    // goes.
    QList<int> stored(int node, const QList<QString> &fields)
    {
        RecordEngine &engine = m_w->database().engine();
        engine.GoTo(node + 1);
        QList<int> values;
        for (const QString &f : fields)
            values << engine.Read(f).toInt();
        return values;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        // Only damagedRecord starts from a damaged database.
        openLoggedIn(QByteArray(QTest::currentTestFunction()) == "damagedRecord");
    }
    void cleanup()
    {
        m_w = nullptr;
        m_f.reset();
    }

    void onlyAClickShows()
    {
        m_tree->expandAll();
        click(2);
        QCOMPARE(shownName(), u"甲"_s);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 3);
        m_tree->setFocus();
        // The key moves the selection to 乙 but shows nothing: the view keeps 甲 and record 3.
        QTest::keyClick(m_tree, Qt::Key_Down);
        QCOMPARE(m_w->records()->selectedNode(), 3);
        QCOMPARE(shownName(), u"甲"_s);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 3);
        click(3);
        QCOMPARE(shownName(), u"乙"_s);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 4);
        // Selecting by program shows nothing either.
        m_w->records()->selectNode(8);
        QCOMPARE(shownName(), u"乙"_s);
    }

    void rightClickMenu_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("shown");
        QTest::newRow("examination") << 2 << QStringList{u"统计此日人数"_s, u"-"_s, u"删除此项"_s} << u"甲"_s;
        QTest::newRow("year") << 0 << QStringList{u"统计此年人数"_s, u"-"_s, u"删除此年全部记录"_s} << u""_s;
        QTest::newRow("month") << 4 << QStringList{u"统计此月人数"_s, u"-"_s, u"删除此月全部记录"_s} << u""_s;
    }
    void rightClickMenu()
    {
        QFETCH(int, node);
        QFETCH(QStringList, visible);
        QFETCH(QString, shown);
        m_tree->expandAll();
        // Showing 丁 first lets the shown column prove what the right click itself changed.
        click(8); // something else is shown first
        // Nine pixels below the centre is still inside the 30-pixel row, so the press hits the
        // same node.
        const QPoint at = centreOf(node) + QPoint(0, 9);
        QTest::mousePress(m_tree->viewport(), Qt::RightButton, {}, at);
        auto *menu = named<QMenu>(m_w, u"树形框右键"_s);
        QVERIFY(menu->isVisible());
        QStringList items;
        for (const QAction *a : menu->actions()) {
            if (a->isVisible())
                items << (a->isSeparator() ? u"-"_s : a->text());
        }
        QCOMPARE(items, visible);
        QCOMPARE(m_w->records()->selectedNode(), node);
        QVERIFY(m_tree->hasFocus());
        QCOMPARE(shownName(), shown);
        // Just under the 30-pixel band of rows that holds the mouse.
        QCOMPARE(m_tree->visualRect(indexOf(node)).height(), 30);
        const int top = m_tree->mapToGlobal(QPoint(0, 0)).y();
        const QPoint mouse = m_tree->viewport()->mapToGlobal(at);
        // The menu drops to 22 pixels below the top of the 30-pixel band, counted from the tree's
        // own top. For a mouse 50 pixels below that top, 50 / 30 * 30 = 30, so the menu sits at
        // top + 52.
        QCOMPARE(menu->pos(), QPoint(mouse.x(), top + (mouse.y() - top) / 30 * 30 + 22));
        menu->hide();

        // Where there is no node the right button does nothing.
        const QPoint below(20, m_tree->viewport()->height() - 2);
        // Checks that the point two pixels above the viewport's bottom lies past the last row.
        QVERIFY(!m_tree->indexAt(below).isValid());
        QTest::mousePress(m_tree->viewport(), Qt::RightButton, {}, below);
        QVERIFY(!menu->isVisible());
        QCOMPARE(m_w->records()->selectedNode(), node);
    }

    void expandAndCollapseKeepTheIcons()
    {
        // The stored expanded flag, icon and selected icon; open folders use 6/7, closed ones 4/5.
        const QList<QString> fields = {F::展开项目, F::图片索引, F::选中图片索引};
        m_tree->expand(indexOf(0));
        QCOMPARE(stored(0, fields), (QList<int>{1, 6, 7}));
        QCOMPARE(m_w->recordTree()->tree().node(0).icon, 6);
        // 4月 was stored open when the tree loaded: it stays open.
        m_tree->expand(indexOf(4));
        // Expanding a folder that is already open still writes 1, 6, 7.
        QCOMPARE(stored(4, fields), (QList<int>{1, 6, 7}));
        QCOMPARE(m_w->recordTree()->tree().node(4).icon, 6);
        m_tree->collapse(indexOf(4));
        // Collapsing writes 0, 4, 5 to the record and updates the in-memory tree in the same step.
        QCOMPARE(stored(4, fields), (QList<int>{0, 4, 5}));
        QCOMPARE(m_w->recordTree()->tree().node(4).icon, 4);
        QCOMPARE(m_w->recordTree()->tree().node(4).selectedIcon, 5);
    }

    void collapsingTheSelectionsFolderEmptiesTheView()
    {
        m_tree->expandAll();
        click(2);
        QCOMPARE(shownName(), u"甲"_s);
        // Node 7 is 2007年's 1月, which is not an ancestor of 甲.
        m_tree->collapse(indexOf(7)); // not an ancestor
        QCOMPARE(shownName(), u"甲"_s);
        QCOMPARE(m_w->records()->selectedNode(), 2);
        // Collapsing 3月 hides 甲, so 3月 becomes selected and the view empties, but the shown record
        // number stays at 甲's 3.
        m_tree->collapse(indexOf(1));
        QCOMPARE(shownName(), u""_s);
        QCOMPARE(m_w->records()->selectedNode(), 1);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 3);
        // A folder is not its own ancestor: collapsing the selected folder changes nothing more.
        m_tree->expand(indexOf(1));
        click(2);
        click(1);
        m_tree->collapse(indexOf(1));
        QCOMPARE(m_w->records()->selectedNode(), 1);
    }

    void addressLine_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("geometry"); // label width, address left, department label left, box left, width
        // The three-character captions widen the label from 26 to 36, shifting the next widgets
        // right by 10 and narrowing the box from 82 to 72. The box's right edge stays at 486
        // either way.
        QTest::newRow("0 地址") << 8 << u"地址"_s << QList<int>{26, 282, 378, 404, 82};
        QTest::newRow("1 住院号") << 2 << u"住院号"_s << QList<int>{36, 292, 388, 414, 72};
        QTest::newRow("2 门诊号") << 5 << u"门诊号"_s << QList<int>{36, 292, 388, 414, 72};
        QTest::newRow("3 床号") << 3 << u"床号"_s << QList<int>{26, 282, 378, 404, 82};
    }
    void addressLine()
    {
        QFETCH(int, node);
        QFETCH(QString, caption);
        QFETCH(QList<int>, geometry);
        // Shows the node directly, without a click or a selection.
        m_w->records()->ShowRecordNode(node);
        auto *label = named<QLabel>(m_w, u"地址记录标签"_s);
        auto *department = named<QLineEdit>(m_w, u"科室记录编辑框"_s);
        QCOMPARE(label->text(), caption);
        QCOMPARE((QList<int>{label->width(), named<QLineEdit>(m_w, u"地址记录编辑框"_s)->x(),
                             named<QLabel>(m_w, u"科室记录标签"_s)->x(), department->x(), department->width()}),
                 geometry);
    }

    void longTextsShowTheirBeginning_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text"); // wider than its box, within the field's length
        QTest::newRow("姓名") << F::姓名 << u"姓名记录编辑框"_s << u"欧阳司马诸葛慕容"_s;
        QTest::newRow("年龄") << F::年龄 << u"年龄记录编辑框"_s << u"一百零二岁三个月"_s;
        QTest::newRow("地址") << F::地址 << u"地址记录编辑框"_s << u"北京市海淀区中关村南大街甲十二号"_s;
        QTest::newRow("送检科室") << F::送检科室 << u"科室记录编辑框"_s << u"心血管内科介入治疗中心"_s;
        QTest::newRow("送检医师") << F::送检医师 << u"送检医师记录编辑框"_s << u"欧阳司马诸葛慕容"_s;
        QTest::newRow("检查医师") << F::检查医师 << u"检查医师记录编辑框"_s << u"欧阳司马诸葛慕容"_s;
    }
    void longTextsShowTheirBeginning()
    {
        QFETCH(QString, field);
        QFETCH(QString, box);
        QFETCH(QString, text);
        RecordEngine &engine = m_w->database().engine();
        // Record 3 belongs to node 2, 甲, which the click below shows.
        QVERIFY(engine.GoTo(3));
        QVERIFY(engine.Write(field, text));
        m_tree->expandAll();
        click(2);
        auto *edit = named<QLineEdit>(m_w, box);
        QCOMPARE(edit->text(), text);
        // Confirms that the text overflows its box, so the scroll position matters.
        QVERIFY(edit->fontMetrics().horizontalAdvance(text) > edit->width());
        // Painting places the text; the first character is the one at the left edge.
        edit->grab();
        // The position 0 at the left edge means the box shows the start of the text.
        QCOMPARE(edit->cursorPositionAt(QPoint(1, edit->height() / 2)), 0);
    }

    // A folder empties the particulars and texts but keeps the department,
    // the age unit, the address line and the number of the examination shown.
    void folderAfterAnExamination()
    {
        m_tree->expandAll();
        click(2);
        // 甲 has unit 1, address kind 1 and department 内科; these values are expected to stay when
        // the folder is shown.
        QCOMPARE(named<QLabel>(m_w, u"岁记录标签"_s)->text(), u"月"_s);
        click(4);
        QCOMPARE(shownName(), u""_s);
        QCOMPARE(named<QLineEdit>(m_w, u"性别记录编辑框"_s)->text(), u""_s);
        QCOMPARE(named<QLineEdit>(m_w, u"科室记录编辑框"_s)->text(), u"内科"_s);
        QCOMPARE(named<QLabel>(m_w, u"岁记录标签"_s)->text(), u"月"_s);
        QCOMPARE(named<QLabel>(m_w, u"地址记录标签"_s)->text(), u"住院号"_s);
        // 414 is the department box position for 住院号, as in the addressLine data.
        QCOMPARE(named<QLineEdit>(m_w, u"科室记录编辑框"_s)->x(), 414);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 3);
        // A folder resets the date box to today and clears the canvas.
        QCOMPARE(named<QDateEdit>(m_w, u"记录日期框"_s)->date(), QDate::currentDate());
        QVERIFY(named<Canvas>(m_w, u"记录画板"_s)->image().isNull());
    }

    // A record that cannot be read is shown as damaged, with the reason, and
    // nothing is written over it.
    void damagedRecord()
    {
        m_tree->expandAll();
        // Taken before the click, so any write caused by showing the record would change the
        // digest.
        const QByteArray before = digest(databasePath());
        click(2);
        // The reason in words, not the engine's.
        QCOMPARE(named<QPlainTextEdit>(m_w, u"描述记录编辑框"_s)->toPlainText(),
                 u"此记录已损坏，无法读取：记录数据库文件已损坏。"_s);
        QCOMPARE(shownName(), u""_s);
        // A damaged record leaves the shown record number at 0.
        QCOMPARE(m_w->records()->ShownRecordNumber(), 0);
        QVERIFY(!m_w->database().engine().Write(F::姓名, u"改"_s));
        QCOMPARE(digest(databasePath()), before);
    }

    void enteringThePageFocusesTheResultList()
    {
        // Leaving the page and coming back is what moves the focus to the result list.
        m_w->tabs()->setCurrentIndex(1);
        m_w->tabs()->setCurrentIndex(2);
        QCOMPARE(m_w->focusWidget(), named<QWidget>(m_w, u"搜索结果超级列表框"_s));
    }

    // Lookups go through 项目索引; an index no record has lands on the first record.
    void goToNode()
    {
        RecordEngine &engine = m_w->database().engine();
        // Node 5 is record 6, 丙; 42 matches no record, so the lookup fails and the engine ends on
        // record 1.
        QVERIFY(m_w->records()->GoToNode(5));
        QCOMPARE(engine.RecordNumber(), 6);
        QVERIFY(!m_w->records()->GoToNode(42));
        QCOMPARE(engine.RecordNumber(), 1);
    }
};

// QTEST_MAIN supplies main() and the application object that the main window needs.
QTEST_MAIN(RecordsPageTest)
#include "RecordsPageTest.moc"
