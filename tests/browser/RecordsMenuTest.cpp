// The counting and deleting items of the record tree's menu, and the deletion
// log window of the settings page, through the real main window.
#include "DeletionLogWindow.h"
#include "FailingWritesVfs.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "ProcessValues.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using TestSupport::named;
namespace F = RecordField;

namespace {

// 2008年 > 3月 (stored open) > 1—甲, 12—乙, 1—丙; 4月 > 2—丁; 2007年 > 1月 > 5—戊.
const QList<TreeRow> Rows = {
    {-1, u"2008年"_s, 4}, {0, u"3月"_s, 6},  {1, u"1—甲"_s, 0},    {1, u"12—乙"_s, 2}, {1, u"1—丙"_s, 2},
    {0, u"4月"_s, 4},     {5, u"2—丁"_s, 0}, {-1, u"2007年"_s, 4}, {7, u"1月"_s, 4},   {8, u"5—戊"_s, 2},
};

} // namespace

class RecordsMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    MainWindow *m_w = nullptr;
    // Made before the login when a test needs it, so that the database is opened under it.
    std::unique_ptr<FailingWritesVfs> m_vfs;

    void openLoggedIn(bool damaged)
    {
        const QString db = m_f->documents.filePath(u"records.edb"_s);
        {
            RecordEngine engine;
            if (!CreateRecordDatabase(engine, db) || !engine.Open(db, u"x"_s) || !engine.BeginTransaction())
                qFatal("cannot create the database");
            for (const TreeRow &row : Rows) {
                appendTreeRow(engine, row);
                if (isExaminationIcon(row.icon))
                    engine.Write(F::姓名, row.name.mid(row.name.indexOf(u"—"_s) + 1));
                if (row.name == u"5—戊"_s) { // aged in months, an inpatient of 内科
                    engine.Write(F::年龄单位, 1);
                    engine.Write(F::地址标识, 1);
                    engine.Write(F::送检科室, u"内科"_s);
                }
            }
            if (!engine.Commit())
                qFatal("cannot commit");
        }
        if (damaged && !damageSideTable(db, 18)) // 描述
            qFatal("cannot damage the database");
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s);
        m_w = &m_f->open();
        QVERIFY(WindowFixture::logIn(*m_w));
        m_w->tabs()->setCurrentIndex(2);
    }
    // Selects the node as the right click does and runs a menu item.
    void run(int node, const QString &item)
    {
        m_w->records()->selectNode(node);
        named<QMenu>(m_w, u"树形框右键"_s)->findChild<QAction *>(item)->trigger();
    }
    QStringList treeTexts()
    {
        QStringList texts;
        const RecordTreeIndex &tree = m_w->recordTree()->tree();
        for (int i = 0; i < tree.size(); ++i)
            texts << tree.text(i);
        return texts;
    }
    QString lastMessage() const
    {
        return m_f->messages->shown.isEmpty() ? QString() : m_f->messages->shown.last().text;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        const bool failing = QByteArray(QTest::currentTestFunction()) == "failedDeletionSaysWhy";
        const QByteArray tag = failing && QTest::currentDataTag() ? QTest::currentDataTag() : "";
        if (tag == "disk full")
            m_vfs = std::make_unique<FailingWritesVfs>();
        openLoggedIn(tag == "damaged page");
    }
    void cleanup()
    {
        m_w = nullptr;
        m_f.reset();
        m_vfs.reset();
    }

    void counts_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("day") << 2 << u"统计此日人数"_s << u"此日人数为：2"_s;
        QTest::newRow("month") << 1 << u"统计此月人数"_s << u"此月人数为：3"_s;
        QTest::newRow("year") << 0 << u"统计此年人数"_s << u"此年人数为：4"_s;
    }
    void counts()
    {
        QFETCH(int, node);
        QFETCH(QString, item);
        QFETCH(QString, message);
        run(node, item);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"提示"_s);
        QCOMPARE(lastMessage(), message);
    }

    void folderDeletionsAsk_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("question");
        QTest::newRow("month") << 1 << u"删除此月全部记录"_s << u"此操作将会删除此月全部记录，请问是否继续？"_s;
        QTest::newRow("year") << 0 << u"删除此年全部记录"_s << u"此操作将会删除此年全部记录，请问是否继续？"_s;
    }
    void folderDeletionsAsk()
    {
        QFETCH(int, node);
        QFETCH(QString, item);
        QFETCH(QString, question);
        const QStringList before = treeTexts();
        m_f->messages->answer = false;
        run(node, item);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"询问"_s);
        QCOMPARE(lastMessage(), question);
        QCOMPARE(treeTexts(), before);
        QCOMPARE(m_w->database().engine().RecordCount(), int(Rows.size()));
    }

    // The month goes from the table and the tree at once; its next sibling
    // is selected and shown; the log lists it with its names.
    void deletingAMonth()
    {
        m_f->messages->answer = true;
        m_w->records()->ShowRecordNode(9); // 戊 is shown
        run(1, u"删除此月全部记录"_s);
        QCOMPARE(treeTexts(), (QStringList{u"2008年"_s, u"4月"_s, u"2—丁"_s, u"2007年"_s, u"1月"_s, u"5—戊"_s}));
        QCOMPARE(m_w->database().engine().RecordCount(), 6);
        QCOMPARE(m_w->records()->selectedNode(), 1);
        QCOMPARE(named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->text(), u""_s); // the folder 4月 is shown
        // The tree's model still finds every node where the table has it.
        auto *view = named<QTreeView>(m_w, u"树型框1"_s);
        view->expandAll();
        QCOMPARE(m_w->recordTree()->nodeOf(m_w->recordTree()->indexOfNode(5)), 5);
        m_w->records()->ShowRecordNode(5);
        QCOMPARE(named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->text(), u"戊"_s);

        run(2, u"删除此项"_s); // an examination goes without a question
        QCOMPARE(treeTexts(), (QStringList{u"2008年"_s, u"4月"_s, u"2007年"_s, u"1月"_s, u"5—戊"_s}));

        m_w->tabs()->setCurrentIndex(3);
        named<QPushButton>(m_w, u"删除记录日志按钮"_s)->click();
        auto *list = named<QTreeWidget>(m_w, u"删除记录日志列表"_s);
        QVERIFY(named<DeletionLogWindow>(m_w, u"删除记录日志窗口"_s)->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        // Newest first: the examination, then the month with its three names.
        QCOMPARE(list->topLevelItem(0)->text(1), u"2008年\\4月\\2—丁"_s);
        QCOMPARE(list->topLevelItem(0)->text(2), u"1"_s);
        QCOMPARE(list->topLevelItem(1)->text(1), u"2008年\\3月"_s);
        QCOMPARE(list->topLevelItem(1)->text(2), u"3"_s);
        QCOMPARE(list->topLevelItem(1)->text(3), u"甲、乙、丙"_s);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // A log of a million entries, the newest with a path and a name of five
    // million characters each: the window shows it a page at a time, read
    // from the database, the long texts cut.
    void longLogIsShownPageByPage()
    {
        RecordEngine &engine = m_w->database().engine();
        m_w->database().makeCurrent();
        sqlite3 *db = engine.Connection(RecordSchema::DatabaseAlias);
        QVERIFY(sqlite3_exec(db,
                             "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                             " INSERT INTO deletion_log(time, path, count, names) SELECT '2008-03-15T08:00:00',"
                             " '2008年\\3月\\' || i, 1, json_array('患者' || i) FROM n; COMMIT",
                             nullptr, nullptr, nullptr) == SQLITE_OK);
        const QString huge(5'000'000, u'路');
        QVERIFY(engine.LogDeletion({QDateTime(QDate(2009, 1, 1), QTime(8, 0)), huge, 1, {huge, u"乙"_s}}));

        m_w->tabs()->setCurrentIndex(3);
        named<QPushButton>(m_w, u"删除记录日志按钮"_s)->click();
        auto *list = named<QTreeWidget>(m_w, u"删除记录日志列表"_s);
        auto *label = named<QLabel>(m_w, u"删除记录日志页码标签"_s);
        auto *previous = named<QPushButton>(m_w, u"删除记录日志上一页按钮"_s);
        auto *next = named<QPushButton>(m_w, u"删除记录日志下一页按钮"_s);
        QCOMPARE(label->text(), u"第 1 页，共 5001 页（1000001 条）"_s);
        QCOMPARE(list->topLevelItemCount(), 200);
        QCOMPARE(list->topLevelItem(0)->text(1), QString(260, u'路') + u'…');
        QCOMPARE(list->topLevelItem(0)->text(3), QString(1000, u'路') + u'…');
        QCOMPARE(list->topLevelItem(1)->text(1), u"2008年\\3月\\1000000"_s);
        QCOMPARE(list->topLevelItem(1)->text(3), u"患者1000000"_s);
        QVERIFY(!previous->isEnabled() && next->isEnabled());

        next->click();
        QCOMPARE(label->text(), u"第 2 页，共 5001 页（1000001 条）"_s);
        QCOMPARE(list->topLevelItem(0)->text(1), u"2008年\\3月\\999801"_s);
        next->click();
        QCOMPARE(list->topLevelItem(0)->text(1), u"2008年\\3月\\999601"_s);
        previous->click();
        previous->click();
        QCOMPARE(label->text(), u"第 1 页，共 5001 页（1000001 条）"_s);
        QCOMPARE(list->topLevelItem(1)->text(1), u"2008年\\3月\\1000000"_s);
        QVERIFY(!previous->isEnabled());
    }

    // A deletion that fails is undone whole and says why in words a doctor
    // can act on, not in the engine's.
    void failedDeletionSaysWhy_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("damaged page") << u"记录数据库文件已损坏。"_s;
    }
    void failedDeletionSaysWhy()
    {
        QFETCH(QString, reason);
        const QStringList before = treeTexts();
        if (m_vfs)
            m_vfs->arm();
        run(2, u"删除此项"_s);
        if (m_vfs)
            m_vfs->disarm();
        // The day's first backup, running beside, may fail as well and say so in a message of its own.
        QStringList texts;
        for (const auto &message : std::as_const(m_f->messages->shown))
            texts << message.text;
        QVERIFY2(texts.contains(u"删除失败，记录没有任何改动。\n原因："_s + reason), qPrintable(texts.join(u'\n')));
        QCOMPARE(treeTexts(), before);
        QCOMPARE(m_w->database().engine().RecordCount(), int(Rows.size()));
    }

    void deletingTheLastYearSelectsTheNewLastYear()
    {
        m_f->messages->answer = true;
        run(7, u"删除此年全部记录"_s);
        QCOMPARE(treeTexts().size(), 7);
        QCOMPARE(m_w->records()->selectedNode(), 0);
        run(0, u"删除此年全部记录"_s);
        QVERIFY(treeTexts().isEmpty());
        QCOMPARE(m_w->records()->selectedNode(), -1);
    }

    void deletingTheShownExaminationEmptiesTheView()
    {
        m_f->messages->answer = true;
        auto text = [this](const QString &name) { return named<QLineEdit>(m_w, name)->text(); };
        auto caption = [this](const QString &name) { return named<QLabel>(m_w, name)->text(); };
        m_w->records()->ShowRecordNode(9);
        QCOMPARE(caption(u"岁记录标签"_s), u"月"_s);
        QCOMPARE(caption(u"地址记录标签"_s), u"住院号"_s);

        // 2008年 goes: the folder 2007年 is shown, and printing still finds 戊
        // where it moved.
        run(0, u"删除此年全部记录"_s);
        QCOMPARE(m_w->records()->selectedNode(), 0);
        QCOMPARE(text(u"姓名记录编辑框"_s), QString());
        QCOMPARE(text(u"科室记录编辑框"_s), u"内科"_s);
        const int shown = m_w->records()->ShownRecordNumber();
        QVERIFY(m_w->records()->GoToNode(shown - 1));
        QCOMPARE(m_w->database().engine().Read(F::姓名).toString(), u"戊"_s);

        // The last year goes with 戊: nothing of it is shown or left to print.
        run(0, u"删除此年全部记录"_s);
        QCOMPARE(m_w->database().engine().RecordCount(), 0);
        QCOMPARE(m_w->records()->ShownRecordNumber(), 0);
        for (const QString &name : {u"姓名记录编辑框"_s, u"科室记录编辑框"_s, u"地址记录编辑框"_s})
            QCOMPARE(text(name), QString());
        QCOMPARE(caption(u"岁记录标签"_s), u"岁"_s);
        QCOMPARE(caption(u"地址记录标签"_s), u"地址"_s);
    }
};

QTEST_MAIN(RecordsMenuTest)
#include "RecordsMenuTest.moc"
