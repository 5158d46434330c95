/*
 * Drives the knowledge and help tabs of the main window through WindowFixture to check how the
 * carried help file is kept on disk and how its pages are shown. Each test opens a fresh fixture,
 * enables every page with openAll, enters a tab with enter, and reads the tab's viewer, found by
 * object name, through shownPage and shownText. The file on disk is compared with HelpFile's
 * carried bytes or expected digest, and withOneByteAltered produces a damaged copy. In these
 * tests, entering a tab is what restores a missing or altered file, while clicking a radio button
 * never writes it.
 */
#include "HelpFile.h"
#include "HelpTopics.h"
#include "HintLine.h"
#include "MainWindow.h"
#include "ResourceBrowser.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Tab indices of the two help pages; tabChangeEmptiesTheHintLine also visits tabs 1 to 3 alongside
// them.
constexpr int Knowledge = HelpTopics::KnowledgePageIndex;
constexpr int Help = HelpTopics::HelpPageIndex;

// Only the Knowledge index has its own viewer name; every other index, including Help, gets the
// help viewer's name.
QString viewerOf(int tab)
{
    return tab == Knowledge ? u"知识超文本浏览框"_s : u"帮助超文本浏览框"_s;
}

// The window with every page open, as after logging in.
MainWindow &openAll(WindowFixture &f)
{
    MainWindow &window = f.open();
    // Enables all pages from 0 to count() - 1, so tests can enter the help tabs without logging in
    // first.
    for (int i = 0; i < window.tabs()->count(); ++i)
        window.tabs()->setPageEnabled(i, true);
    return window;
}

void enter(MainWindow &window, int tab)
{
    // Passing through tab 0 first makes the move to tab a real change even when tab was already
    // current, so whatever runs on entering a page runs on every call.
    window.tabs()->setCurrentIndex(0);
    window.tabs()->setCurrentIndex(tab);
}

QString helpPath(const WindowFixture &f)
{
    // Each fixture has its own run folder, so each test writes and deletes its own copy of the
    // help file.
    return HelpFile::pathIn(f.runDir.path());
}

// The page a viewer shows: what follows "::" in its address.
QString shownPage(MainWindow &window, int tab)
{
    const QString address = named<ResourceBrowser>(&window, viewerOf(tab))->source().path();
    // Takes everything after the last "::". For an address path ending "::/参考值.htm" this returns
    // "/参考值.htm". Without "::", lastIndexOf gives -1, so only the first character is dropped.
    return address.mid(address.lastIndexOf(u"::"_s) + 2);
}

QString shownText(MainWindow &window, int tab)
{
    return named<ResourceBrowser>(&window, viewerOf(tab))->toPlainText();
}

QByteArray withOneByteAltered()
{
    const QByteArray carried = HelpFile::carriedBytes();
    // Builds a separate byte array from the data and size, so the write below alters this copy and
    // never the carried bytes.
    QByteArray bytes(carried.constData(), carried.size());
    // XOR with 0x20 flips one bit, so the byte always differs from the original. For 300 bytes,
    // index 100 is changed; the file keeps its length and only its content differs.
    bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x20);
    return bytes;
}

} // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

private slots:
    void startUpWritesAMissingFile();
    void enteringKnowledgeRecreatesADeletedFile();
    void alteredByteIsRewrittenOnTheNextVisit_data();
    void alteredByteIsRewrittenOnTheNextVisit();
    void everyRadioButtonShowsItsPage_data();
    void everyRadioButtonShowsItsPage();
    void returningToATabShowsThePageLastChosen();
    void clickWithoutAFileShowsAnErrorUntilTheNextVisit();
    void damagedFileIsNeverParsed();
    void tabChangeEmptiesTheHintLine();
    void hospitalConnectionIsSetOnTheSettingsPage();
};

void HelpPagesTest::startUpWritesAMissingFile()
{
    WindowFixture f;
    f.open();
    // Opening the window is enough; no tab is entered before the file must match the carried bytes
    // exactly.
    QCOMPARE(TestSupport::readFile(helpPath(f)), HelpFile::carriedBytes());
}

void HelpPagesTest::enteringKnowledgeRecreatesADeletedFile()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    // The remove must succeed, which also proves that start-up left a file to delete.
    QVERIFY(QFile::remove(helpPath(f)));
    window.tabs()->setCurrentIndex(Knowledge);
    // Checked by digest here and by full bytes elsewhere; the viewer must also land on the first
    // Knowledge page with its text loaded from the rewritten file.
    QCOMPARE(HelpFile::digestOf(helpPath(f)), HelpFile::expectedDigest());
    QCOMPARE(shownPage(window, Knowledge), u"/参考值.htm"_s);
    QVERIFY(shownText(window, Knowledge).contains(u"超声常用参考值"_s));
}

void HelpPagesTest::alteredByteIsRewrittenOnTheNextVisit_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("firstPage");
    QTest::newRow("知识") << Knowledge << u"/参考值.htm"_s;
    QTest::newRow("帮助") << Help << u"/帮助首页.htm"_s;
}

void HelpPagesTest::alteredByteIsRewrittenOnTheNextVisit()
{
    QFETCH(int, tab);
    QFETCH(QString, firstPage);
    WindowFixture f;
    MainWindow &window = openAll(f);
    // The first visit writes and shows the file. The test then damages it and re-enters the tab;
    // that second visit must restore the carried bytes, reset the viewer to the tab's first page,
    // and show no error text.
    enter(window, tab);
    TestSupport::writeFile(helpPath(f), withOneByteAltered());
    enter(window, tab);
    QCOMPARE(TestSupport::readFile(helpPath(f)), HelpFile::carriedBytes());
    QCOMPARE(shownPage(window, tab), firstPage);
    QVERIFY(!shownText(window, tab).contains(u"无法显示此页"_s));
}

void HelpPagesTest::everyRadioButtonShowsItsPage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("page");
    // One row per topic in each table, named by the radio button's object name, so a failure names
    // the button.
    for (const HelpTopic &t : HelpTopics::Knowledge)
        QTest::newRow(qUtf8Printable(QString::fromUtf16(t.radio)))
            << Knowledge << QString::fromUtf16(t.radio) << QString::fromUtf16(t.page);
    for (const HelpTopic &t : HelpTopics::Help)
        QTest::newRow(qUtf8Printable(QString::fromUtf16(t.radio)))
            << Help << QString::fromUtf16(t.radio) << QString::fromUtf16(t.page);
}

void HelpPagesTest::everyRadioButtonShowsItsPage()
{
    QFETCH(int, tab);
    QFETCH(QString, radio);
    QFETCH(QString, page);
    WindowFixture f;
    MainWindow &window = openAll(f);
    enter(window, tab);
    named<QRadioButton>(&window, radio)->click();
    QCOMPARE(shownPage(window, tab), page);

    auto *viewer = named<ResourceBrowser>(&window, viewerOf(tab));
    const QString text = viewer->toPlainText();
    QVERIFY(!text.contains(u"无法显示此页"_s));
    // A page of more than 200 characters shows that real content loaded, not just a short message.
    QVERIFY(text.size() > 200);
    // Its pictures load from the help file.
    QTextDocument *doc = viewer->document();
    // Walks every fragment of every block. Each fragment with an image format must resolve,
    // through the viewer's loadResource, to non-empty bytes; a failure names the missing image.
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            QVERIFY2(!viewer->loadResource(QTextDocument::ImageResource, name).toByteArray().isEmpty(),
                     qUtf8Printable(name.toString()));
        }
    }
}

void HelpPagesTest::returningToATabShowsThePageLastChosen()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    enter(window, Help);
    named<QRadioButton>(&window, u"设备连接单选框"_s)->click();
    QCOMPARE(shownPage(window, Help), u"/物理连接.htm"_s);
    // Leaving for Knowledge and coming back must keep the chosen page and its text, rather than
    // resetting Help to its first page.
    enter(window, Knowledge);
    enter(window, Help);
    QCOMPARE(shownPage(window, Help), u"/物理连接.htm"_s);
    QVERIFY(shownText(window, Help).contains(u"脚踏开关"_s));
}

void HelpPagesTest::clickWithoutAFileShowsAnErrorUntilTheNextVisit()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    enter(window, Knowledge);
    // The file is deleted after the tab was entered, so the next click meets a missing file.
    QVERIFY(QFile::remove(helpPath(f)));
    named<QRadioButton>(&window, u"腹部单选框"_s)->click();
    // The viewer's address still moves to the chosen page, but its text is the missing-file
    // message.
    QCOMPARE(shownPage(window, Knowledge), u"/腹部.htm"_s);
    QVERIFY(shownText(window, Knowledge).contains(u"帮助文件不存在"_s));
    QVERIFY(!QFile::exists(helpPath(f))); // a click does not write the file

    // Choosing the same page again after the file is back shows it.
    enter(window, Knowledge);
    QVERIFY(QFile::exists(helpPath(f)));
    QVERIFY(shownText(window, Knowledge).contains(u"肝脏"_s));
}

void HelpPagesTest::damagedFileIsNeverParsed()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    enter(window, Help);
    // Damaged while the tab is open, so only clicks follow. Both clicks, to two different pages,
    // must show the damage message and never the page content.
    TestSupport::writeFile(helpPath(f), withOneByteAltered());
    named<QRadioButton>(&window, u"技术支持单选框"_s)->click();
    QVERIFY(shownText(window, Help).contains(u"已被改动或损坏"_s));
    named<QRadioButton>(&window, u"欢迎使用单选框"_s)->click();
    QVERIFY(shownText(window, Help).contains(u"已被改动或损坏"_s));
}

void HelpPagesTest::tabChangeEmptiesTheHintLine()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    auto *hint = named<QLabel>(&window, u"提示透明标签"_s);
    // The hint line is refilled before each switch, so every tab, the help tabs included, is shown
    // to empty it on entry.
    for (int tab : {1, 2, 3, Knowledge, Help}) {
        hint->setText(u"上一条提示"_s);
        window.tabs()->setCurrentIndex(tab);
        QVERIFY2(hint->text().isEmpty(), qPrintable(QString::number(tab)));
    }
}

// The help describes the hospital connection as the settings page offers it,
// by the captions of its rows, not as a section of the settings file alone.
void HelpPagesTest::hospitalConnectionIsSetOnTheSettingsPage()
{
    WindowFixture f;
    MainWindow &window = openAll(f);
    enter(window, Help);
    named<QRadioButton>(&window, u"使用方法单选框"_s)->click();
    const QString text = shownText(window, Help);
    // section(start, 1) keeps everything after the first start heading, and section(end, 0, 0)
    // cuts that at the next heading. If the start heading is missing, the result is empty and the
    // next check fails.
    const QString section = text.section(u"工作列表（DICOM，可选）"_s, 1).section(u"十、记录页"_s, 0, 0);
    QVERIFY(!section.isEmpty());
    QVERIFY(!section.contains(u"由管理员在设置文件"_s));
    QVERIFY(section.contains(u"在“设置”页配置"_s));
    // The captions are read from the live settings widgets, so the help text must match what the
    // page actually shows.
    for (const QString &caption :
         {named<QCheckBox>(&window, u"工作列表启用复选框"_s)->text(),
          named<QCheckBox>(&window, u"归档启用复选框"_s)->text(), named<QLabel>(&window, u"本机AE标签"_s)->text(),
          named<QPushButton>(&window, u"工作列表测试按钮"_s)->text(), named<QPushButton>(&window, u"本机信息按钮"_s)->text()})
        QVERIFY2(section.contains(caption), qPrintable(caption));
    // This phrase must appear nowhere on the page, not just outside the section.
    QVERIFY(!text.contains(u"仅在设置文件中开启"_s));
}

QTEST_MAIN(HelpPagesTest)
#include "HelpPagesTest.moc"
