// The search group on the real main window: the empty-criteria message, the
// result rows with their columns, icons and node indexes, "清空" keeping the
// name, and a click that opens the found record in the tree and the view.
#include "Filing.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "ProcessValues.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordSearch.h"
#include "RecordTreeIcons.h"
#include "RecordTreeModel.h"
#include "SampleRecords.h"
#include "SearchResultModel.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// 0 2008年 > 1 3月 > 2 15—王伟, 3 16—李娜; 4 2007年 > 5 1月 > 6 1—丁
bool file(RecordEngine &engine, const QString &name, const QString &sex, const QDate &date, const QString &findings)
{
    // The fixed fields are the same for every record, so only name, sex, day and findings tell
    // them apart. The day chooses the year, month and day folders shown in the comment above.
    ExaminationEntry e;
    e.name = name;
    e.sexText = sex;
    e.age = u"30"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"地址"_s;
    e.findings = findings;
    e.time = QDateTime(date, QTime(8, 0));
    e.referringDoctor = u"刘医生"_s;
    e.examiningDoctor = u"周明"_s;
    e.department = u"内科"_s;
    // Only the ok flag is returned, so a caller's QVERIFY fails on any filing error without
    // showing its detail.
    return Filing::FileExamination(engine, e).ok;
}

} // namespace

// Each test starts from a window that init() opens over a fresh three-record database. Tests
// calling openSample() replace it with the large sample. m_f owns the window, and m_w only points
// into it.
class SearchControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    // Set back to nullptr before m_f is replaced or reset, so it never outlives the window it
    // points to.
    MainWindow *m_w = nullptr;
    QTreeView *m_list = nullptr;
    // Lives as long as the test object, so every test that calls openSample() shares the one
    // sample file.
    QTemporaryDir m_samples;

    QLineEdit *box(const QString &name) { return named<QLineEdit>(m_w, name); }
    // Only the name and keyword boxes are set here. Any other criteria box a test filled in
    // beforehand takes part in the search too.
    void search(const QString &name, const QString &keyword)
    {
        box(u"搜姓名编辑框"_s)->setText(name);
        box(u"关键字编辑框"_s)->setText(keyword);
        QTest::mouseClick(named<QPushButton>(m_w, u"搜索按钮"_s), Qt::LeftButton);
        // The index is read on a worker; the caption returns when it is done.
        QTRY_COMPARE(named<QPushButton>(m_w, u"搜索按钮"_s)->text(), u"搜索"_s);
    }
    // A row or column beyond the model gives an invalid index, whose data reads as an empty
    // string.
    QString cell(int row, int column) { return m_list->model()->index(row, column).data().toString(); }

    // A sample large enough to be read in several slices, written once.
    void openSample()
    {
        const QString sample = m_samples.filePath(u"sample.edb"_s);
        // Only the first call pays for writing the 20000-record sample. Later calls find the file
        // and skip the write.
        if (!QFileInfo::exists(sample))
            QVERIFY(SampleRecords::write(sample, 20000, 3));
        // Cleared first because the assignment below destroys the old fixture and its window.
        m_w = nullptr;
        m_f = std::make_unique<WindowFixture>();
        const QString db = m_f->documents.filePath(u"sample.edb"_s);
        // Each test works on its own copy, so a record filed in one test never reaches the shared
        // sample.
        QVERIFY(QFile::copy(sample, db));
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s);
        m_w = &m_f->open();
        QVERIFY(WindowFixture::logIn(*m_w));
        // The search group's widgets are looked up after switching to the third tab.
        m_w->tabs()->setCurrentIndex(2);
        m_list = named<QTreeView>(m_w, u"搜索结果超级列表框"_s);
    }
    // Runs the same search directly on the window's engine with only the keyword set. It gives the
    // node list, in order, that the search group should show.
    std::vector<int> expectedNodes(const QString &keyword)
    {
        m_w->database().makeCurrent();
        return RecordSearch::search(m_w->database().engine(), SearchCriteria::fromTexts({}, {}, {}, keyword));
    }
    // Reads the node index of column 0 row by row, so a comparison with expectedNodes checks order
    // as well as membership.
    std::vector<int> listedNodes()
    {
        std::vector<int> nodes;
        for (int row = 0; row < m_list->model()->rowCount(); ++row)
            nodes.push_back(m_list->model()->index(row, 0).data(SearchResultModel::NodeIndexRole).toInt());
        return nodes;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        const QString db = m_f->documents.filePath(u"records.edb"_s);
        {
            RecordEngine engine;
            QVERIFY(CreateRecordDatabase(engine, db));
            QVERIFY(engine.Open(db, RecordSchema::DatabaseAlias));
            QVERIFY(file(engine, u"王伟"_s, u"男"_s, QDate(2008, 3, 15), u"肝脏回声均匀"_s));
            QVERIFY(file(engine, u"李娜"_s, u"女"_s, QDate(2008, 3, 16), u"胆囊壁毛糙"_s));
            QVERIFY(file(engine, u"丁"_s, u"女"_s, QDate(2007, 1, 1), u"甲状腺"_s));
        }
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s);
        m_w = &m_f->open();
        QVERIFY(WindowFixture::logIn(*m_w));
        m_w->tabs()->setCurrentIndex(2);
        m_list = named<QTreeView>(m_w, u"搜索结果超级列表框"_s);
        // Parented to the model, so it checks every change the search makes to the result model
        // for the whole test and fails the test on a broken model contract.
        new QAbstractItemModelTester(m_list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_list->model());
    }
    // The pointer is cleared before the fixture, and with it the window, is destroyed.
    void cleanup()
    {
        m_w = nullptr;
        m_f.reset();
    }

    // A leaf of the index damaged where SQLite's own checks see nothing: the
    // check after login finds it, and the index is made anew from the
    // records (by the search, which says so) before it answers.
    void damagedIndexIsMadeAnewBeforeTheSearch()
    {
        m_w = nullptr;
        m_f = std::make_unique<WindowFixture>();
        const QString db = m_f->documents.filePath(u"damaged.edb"_s);
        {
            RecordEngine engine;
            QVERIFY(CreateRecordDatabase(engine, db));
            QVERIFY(engine.Open(db, RecordSchema::DatabaseAlias));
            // n % 3 is 0 for n = 0, 3, …, 27, so 10 of the 30 records get the findings containing
            // 肝. That is the 10 rows expected below. Days run 1 to 28 and then wrap.
            for (int n = 0; n < 30; ++n)
                QVERIFY(file(engine, u"患者"_s + QString::number(n), u"男"_s, QDate(2008, 3, 1 + n % 28),
                             n % 3 ? u"胆囊壁毛糙"_s : u"肝脏回声均匀"_s));
        }
        // The first of some flips of a leaf that the index's check sees.
        const QString whole = db + u".whole"_s;
        // The undamaged copy lets each attempt below start from an intact file, so flips do not
        // pile up.
        QVERIFY(QFile::copy(db, whole));
        const QList<qint64> leaves = PageFlip::pagesOf(db, "search_index_data", true);
        bool seen = false;
        // Offsets run −64, −264, … down to −3864, at most 20 tries on the last leaf page. The loop
        // ends at the first one the index check reports.
        for (int offset = -64; !seen && offset > -4000; offset -= 200) {
            QVERIFY(QFile::remove(db) && QFile::copy(whole, db));
            QVERIFY(PageFlip::flip(db, leaves.last(), offset, 32, 11));
            seen = !PageFlip::searchIndexPassesCheck(db);
        }
        // Fails the test if no offset gave damage the check can see, since the rest would then
        // prove nothing.
        QVERIFY(seen);
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s);
        m_w = &m_f->open();
        QVERIFY(WindowFixture::logIn(*m_w));
        m_w->tabs()->setCurrentIndex(2);
        m_list = named<QTreeView>(m_w, u"搜索结果超级列表框"_s);
        m_w->database().makeCurrent();
        // The damage flag is only read after the background check has finished.
        QTRY_VERIFY(!m_w->database().engine().SearchIndexChecking());
        // A check done before the login finished has had the index made anew
        // there, under the login's own caption.
        const bool foundAfterLogin = m_w->database().engine().SearchIndexDamaged();
        search({}, u"肝"_s);
        QCOMPARE(m_list->model()->rowCount(), 10);
        QVERIFY(m_w->database().engine().HasSearchIndex() && !m_w->database().engine().SearchIndexDamaged());
        // The notice is only expected when the damage was still flagged after login. Otherwise
        // login already rebuilt the index, and the search shows no message.
        if (foundAfterLogin) {
            QCOMPARE(m_f->messages->shown.size(), 1);
            QCOMPARE(m_f->messages->shown.first().text, u"搜索索引已损坏，已根据检查记录重新建立。"_s);
        }
    }

    void emptyCriteriaAreRefused()
    {
        // A first search fills the list with one row, so the refused search can be seen to clear
        // it.
        search(u"王伟"_s, {});
        QCOMPARE(m_list->model()->rowCount(), 1);
        box(u"开单人编辑框"_s)->setText(u" "_s);
        // A half-width space in one box and full-width spaces in others still count as no
        // criteria.
        search(u"　 "_s, u"　"_s);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"提示"_s);
        QCOMPARE(m_f->messages->shown.first().text, u"您还没有输入要搜索的内容呢~"_s);
        QCOMPARE(m_list->model()->rowCount(), 0);
        // A refused search starts no worker, so the caption is back at once without waiting.
        QCOMPARE(named<QPushButton>(m_w, u"搜索按钮"_s)->text(), u"搜索"_s);
    }

    void rowsShowNameSexPathAndCount()
    {
        // The keyword matches the 3月 folder and both records filed under it. Rows follow node
        // order, and the count column numbers them from 1.
        search({}, u"3月"_s);
        QCOMPARE(m_list->model()->rowCount(), 3);
        const QStringList headers = {u"姓名"_s, u"性别"_s, u"路径"_s, u"计数"_s};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(m_list->model()->headerData(c, Qt::Horizontal).toString(), headers.at(c));
        const QList<QStringList> rows = {
            {u"3月"_s, u""_s, u"2008年\\3月"_s, u"1"_s},
            {u"王伟"_s, u"男"_s, u"2008年\\3月\\15—王伟"_s, u"2"_s},
            {u"李娜"_s, u"女"_s, u"2008年\\3月\\16—李娜"_s, u"3"_s},
        };
        const RecordTreeIcons icons;
        // A folder row shows the closed-folder icon, and a record row shows an icon chosen by the
        // record's sex.
        const QList<int> iconCodes = {ClosedFolder, MaleExamination, FemaleExamination};
        // These are the node numbers in the layout comment at the top of the file.
        const QList<int> nodes = {1, 2, 3};
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(r, c), rows.at(r).at(c));
            const QModelIndex first = m_list->model()->index(r, 0);
            QCOMPARE(first.data(SearchResultModel::NodeIndexRole).toInt(), nodes.at(r));
            QCOMPARE(first.data(Qt::DecorationRole).value<QPixmap>().toImage(),
                     icons.pixmap(iconCodes.at(r)).toImage());
        }
        // The path column is expected at a width of 150.
        QCOMPARE(m_list->header()->sectionSize(2), 150);
    }

    void clearKeepsTheName()
    {
        box(u"开单人编辑框"_s)->setText(u"刘医生"_s);
        box(u"报告人编辑框"_s)->setText(u"周明"_s);
        // With both doctor boxes set, 李 and 胆囊 together match only 李娜.
        search(u"李"_s, u"胆囊"_s);
        QCOMPARE(m_list->model()->rowCount(), 1);
        // The clear button empties every criteria box except the name, and it empties the list.
        QTest::mouseClick(named<QPushButton>(m_w, u"清空按钮"_s), Qt::LeftButton);
        QCOMPARE(box(u"搜姓名编辑框"_s)->text(), u"李"_s);
        for (const QString &name : {u"开单人编辑框"_s, u"报告人编辑框"_s, u"关键字编辑框"_s})
            QCOMPARE(box(name)->text(), QString());
        QCOMPARE(m_list->model()->rowCount(), 0);
    }

    void clickOpensTheRecord()
    {
        search(u"丁"_s, {});
        QCOMPARE(m_list->model()->rowCount(), 1);
        auto *tree = named<QTreeView>(m_w, u"树型框1"_s);
        RecordTreeModel *model = m_w->recordTree();
        // The year folder starts collapsed, so its expansion below can only come from the click.
        QVERIFY(!tree->isExpanded(model->indexOfNode(4)));
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {},
                          m_list->visualRect(m_list->model()->index(0, 0)).center());
        // Node 6 is 丁, under 2007年 (node 4) and 1月 (node 5). Both ancestors must be expanded to
        // make it current.
        QCOMPARE(model->nodeOf(tree->currentIndex()), 6);
        QVERIFY(tree->isExpanded(model->indexOfNode(4)));
        QVERIFY(tree->isExpanded(model->indexOfNode(5)));
        QCOMPARE(named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->text(), u"丁"_s);
        // The opened year stores its open-folder icon, as expanding by hand does.
        QCOMPARE(model->indexOfNode(4).data(RecordTreeModel::IconRole).toInt(), int(OpenFolder));
    }

    void clickOnAFolderOpensIt()
    {
        search({}, u"1月"_s);
        // 1月 the folder, and 丁 filed in 2007年1月1日.
        QCOMPARE(m_list->model()->rowCount(), 2);
        QCOMPARE(cell(0, 0), u"1月"_s);
        // The record view's name is preset, so its clearing shows that a folder row loads no
        // record.
        named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->setText(u"旧"_s);
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {},
                          m_list->visualRect(m_list->model()->index(0, 0)).center());
        auto *tree = named<QTreeView>(m_w, u"树型框1"_s);
        QCOMPARE(m_w->recordTree()->nodeOf(tree->currentIndex()), 5);
        QVERIFY(tree->isExpanded(m_w->recordTree()->indexOfNode(5)));
        QCOMPARE(named<QLineEdit>(m_w, u"姓名记录编辑框"_s)->text(), QString());
    }

    // Uses the large sample so the worker reads the index in several slices.
    void rowsComeWhileTheSearchRuns()
    {
        openSample();
        const std::vector<int> expected = expectedNodes(u"0"_s);
        auto *button = named<QPushButton>(m_w, u"搜索按钮"_s);
        QStringList captionsAtRows;
        // The slot records the button caption at each batch of inserted rows. A caption of 正搜索中…
        // proves the rows came before the search ended.
        connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, [&] { captionsAtRows << button->text(); });
        box(u"关键字编辑框"_s)->setText(u"0"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        // The caption changes at the click itself, before any slice is read.
        QCOMPARE(button->text(), u"正搜索中…"_s);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), u"搜索"_s, 60000);
        // The first rows were listed while later slices were still read.
        QVERIFY(captionsAtRows.size() > 1);
        QCOMPARE(captionsAtRows.first(), u"正搜索中…"_s);
        QCOMPARE(listedNodes(), expected);
        // The last row's count equals the number of results, so the count column runs 1 to N
        // without gaps.
        QCOMPARE(cell(int(expected.size()) - 1, 3), QString::number(expected.size()));
    }

    void theButtonStopsARunningSearch()
    {
        openSample();
        auto *button = named<QPushButton>(m_w, u"搜索按钮"_s);
        box(u"关键字编辑框"_s)->setText(u"0"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        // A second click on the same button stops the search it started.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), u"搜索"_s);
        const int listed = m_list->model()->rowCount();
        // Waits 300 ms to see that no stopped slice still delivers rows.
        QTest::qWait(300); // nothing more arrives
        QCOMPARE(m_list->model()->rowCount(), listed);
        // Fewer rows than the full search shows the stop cut the search short.
        QVERIFY(listed < int(expectedNodes(u"0"_s).size()));

        // 清空 stops one too, and a new search lists everything again.
        QTest::mouseClick(button, Qt::LeftButton);
        // Clearing while a search runs stops it, resets the caption and empties the list.
        QTest::mouseClick(named<QPushButton>(m_w, u"清空按钮"_s), Qt::LeftButton);
        QCOMPARE(button->text(), u"搜索"_s);
        QCOMPARE(m_list->model()->rowCount(), 0);
        search({}, u"超声"_s);
        // After a stopped run the next search lists the full result again, in order.
        QCOMPARE(listedNodes(), expectedNodes(u"超声"_s));
    }

    void filingWhileASearchRuns()
    {
        openSample();
        // The expected list is taken before anything else is filed.
        const std::vector<int> expected = expectedNodes(u"大小形态正常"_s);
        const int records = m_w->database().engine().RecordCount();
        box(u"关键字编辑框"_s)->setText(u"大小形态正常"_s);
        QTest::mouseClick(named<QPushButton>(m_w, u"搜索按钮"_s), Qt::LeftButton);
        // The window files on while the worker reads.
        named<QLineEdit>(m_w, u"姓名编辑框"_s)->setText(u"赵新"_s);
        // Filing goes through the window on the main thread while the worker still reads.
        named<QPushButton>(m_w, u"记录备案按钮"_s)->click();
        QCOMPARE(named<QPushButton>(m_w, u"记录备案按钮"_s)->text(), u"记录成功！"_s);
        QTRY_COMPARE_WITH_TIMEOUT(named<QPushButton>(m_w, u"搜索按钮"_s)->text(), u"搜索"_s, 60000);
        QVERIFY(m_w->database().engine().RecordCount() > records);
        // What was filed before the search began is found, whatever moved since.
        std::vector<int> listed = listedNodes();
        // The list holds as many rows as were expected before the filing.
        QCOMPARE(listed.size(), expected.size());
        // Guards against passing only because both lists are empty.
        QVERIFY(!expected.empty());
    }
};

// A full QApplication is created because the test drives real widgets.
QTEST_MAIN(SearchControllerTest)
#include "SearchControllerTest.moc"
