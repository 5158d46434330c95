// The report templates on the real window: phrases kept in the record
// database and inserted at a box's cursor from its menu, the templates
// shared by two windows on one database, own findings ticked in the disease
// panel and composed, a rewritten normal sentence and its default, the
// exchange file, and a save that fails.
#include "FailingWritesVfs.h"
#include "FileDialogs.h"
#include "MainWindow.h"
#include "OrganPanel.h"
#include "RecordSchema.h"
#include "ReportTemplateWindow.h"
#include "ReportTemplatesController.h"
#include "ReportTextStore.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Picks the files the test names.
class PickedFiles : public FileDialogs {
public:
    // Both overrides ignore their arguments and return the paths the test stored, so import and
    // export run without a dialog.
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return open; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return save; }
    QString open;
    QString save;
};

// What a menu lists: "-" for a separator, "name(...)" for a submenu, "[off]" for a disabled item.
QStringList menuItems(const QMenu *menu)
{
    // Recursion flattens each submenu into one item, name(a,b), so a single QStringList comparison
    // checks a whole menu tree; a 胆囊 submenu with one phrase becomes 胆囊(胆囊壁欠光滑。).
    QStringList items;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            items << u"-"_s;
        else if (a->menu())
            items << a->text() + u"("_s + menuItems(a->menu()).join(u',') + u")"_s;
        else
            items << (a->isEnabled() ? a->text() : u"[off]"_s);
    }
    return items;
}

const QString liverSpot = u"肝内见多个强回声光点，后方无声影。"_s;
const QString groin = u"双侧腹股沟未见明显肿大淋巴结。"_s;
const QString recheck = u"建议三个月后复查。"_s;

} // namespace

// Each slot gets a fresh fixture and a newly created record database from init, with the settings
// file pointing the window at it; cleanup drops the fixture, so no templates carry from one slot
// to the next.
class ReportTemplatesGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    // Held by shared pointer and handed to the window's services, so a test can set open or save
    // after the window exists and the next dialog call returns them.
    std::shared_ptr<PickedFiles> m_files;
    // Path of the database made in init; the two-window slot points a second settings file at the
    // same path.
    QString m_db;

    MainWindow &openLoggedIn()
    {
        // The fixture's services are copied and only files is swapped for PickedFiles, so
        // everything else stays as the fixture built it.
        MainWindowServices services = m_f->services();
        services.files = m_files;
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), services);
        MainWindow &w = *m_f->window;
        // Login and its backup both have to finish before templates are read; qFatal ends the run
        // because no later check means anything without them.
        if (!WindowFixture::logIn(w) || !WindowFixture::waitForLoginBackup(w))
            qFatal("login failed");
        // Tab 1 is made current because the tests then click organ and report boxes on it.
        w.tabs()->setCurrentIndex(1);
        return w;
    }
    ReportTemplateWindow *openTemplates(MainWindow &w)
    {
        named<QPushButton>(&w, u"报告模板按钮"_s)->click();
        // The template window is found by object name under the main window after the click.
        return named<ReportTemplateWindow>(&w, u"报告模板窗口"_s);
    }
    // organ picks the organ page, with 0 holding the 通用 phrases in these tests; box is the combo
    // index, where 0 reaches 超声所见编辑框's menu and 2 reaches 备注编辑框's.
    void addPhrase(ReportTemplateWindow *t, int organ, int box, const QString &text)
    {
        t->showOrgan(organ);
        named<QTabWidget>(t, u"报告模板选择夹"_s)->setCurrentIndex(0);
        named<QComboBox>(t, u"常用语目标组合框"_s)->setCurrentIndex(box);
        named<QPlainTextEdit>(t, u"常用语编辑框"_s)->setPlainText(text);
        named<QPushButton>(t, u"常用语增加按钮"_s)->click();
    }
    void addFinding(ReportTemplateWindow *t, int organ, const QString &name, const QString &findings,
                    const QString &impression)
    {
        t->showOrgan(organ);
        // Tab 1 of the template window holds own findings; the name, findings sentence and
        // impression are typed, then added to the organ shown.
        named<QTabWidget>(t, u"报告模板选择夹"_s)->setCurrentIndex(1);
        named<QLineEdit>(t, u"疾病名称编辑框"_s)->setText(name);
        named<QPlainTextEdit>(t, u"疾病所见编辑框"_s)->setPlainText(findings);
        named<QPlainTextEdit>(t, u"疾病提示编辑框"_s)->setPlainText(impression);
        named<QPushButton>(t, u"疾病增加按钮"_s)->click();
    }
    QList<ReportTextRow> stored()
    {
        QList<ReportTextRow> rows;
        QString error;
        // Reads rows straight from the database through its own ReportTextStore on the window's
        // engine, so checks see what was written rather than the window's copy in memory.
        if (!ReportTextStore(m_f->window->database().engine(), RecordSchema::DatabaseAlias).read(&rows, &error))
            qFatal("cannot read the templates");
        return rows;
    }
    // Opens the box's menu the way the mouse does and returns "插入常用语".
    QMenu *phraseMenu(MainWindow &w, const QString &box)
    {
        QWidget *viewport = named<QPlainTextEdit>(&w, box)->viewport();
        // Press and release at one point on the viewport, where a QPlainTextEdit receives mouse
        // events, so the context menu opens the way a real right click opens it.
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, 10));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(20, 10));
        auto *menu = named<QMenu>(&w, u"字体右键"_s);
        // A menu that is not visible means the click never reached the box, and any items read
        // after it would prove nothing.
        if (!menu->isVisible())
            qFatal("the menu did not open");
        return named<QMenu>(menu, u"插入常用语"_s);
    }
    QString compose(MainWindow &w, const QString &button, const QString &box)
    {
        // The box is cleared first so the returned text is only what the button wrote.
        named<QPlainTextEdit>(&w, box)->clear();
        named<QAbstractButton>(&w, button)->click();
        return named<QPlainTextEdit>(&w, box)->toPlainText();
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        m_files = std::make_shared<PickedFiles>();
        m_db = m_f->documents.filePath(u"records.edb"_s);
        RecordEngine engine;
        // The database must exist before a window starts; its path goes under [sjk] as sjkdz in
        // the run directory's settings.
        if (!CreateRecordDatabase(engine, m_db))
            qFatal("cannot create the database");
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + m_db + u"\n"_s);
    }
    // Resetting the fixture destroys the window before the next init builds another.
    void cleanup() { m_f.reset(); }

    void phrasesInsertedAtTheCursor()
    {
        MainWindow &w = openLoggedIn();
        ReportTemplateWindow *t = openTemplates(w);
        // Four phrases across organs 1, 2 and 0, two of them on organ 0 for different boxes; all
        // four are stored, while the list, still showing organ 0, holds two.
        addPhrase(t, 1, 0, liverSpot);
        addPhrase(t, 2, 0, u"胆囊壁欠光滑。"_s);
        addPhrase(t, 0, 0, groin);
        addPhrase(t, 0, 2, recheck);
        QCOMPARE(stored().size(), 4);
        QCOMPARE(named<QListWidget>(t, u"常用语列表框"_s)->count(), 2);
        t->close();

        // The ticked organ's phrases first, then 通用, then the others by organ.
        named<QAbstractButton>(&w, u"肝脏选择框"_s)->click();
        auto *findings = named<QPlainTextEdit>(&w, u"超声所见编辑框"_s);
        findings->setPlainText(u"甲乙"_s);
        QTextCursor cursor = findings->textCursor();
        cursor.setPosition(1);
        findings->setTextCursor(cursor);
        QMenu *menu = phraseMenu(w, u"超声所见编辑框"_s);
        // Expected order: the ticked 肝脏's phrase with its organ prefix, a separator, the 通用
        // phrase, a separator, then each unticked organ with phrases as a submenu.
        QCOMPARE(menuItems(menu),
                 (QStringList{u"肝脏："_s + liverSpot, u"-"_s, groin, u"-"_s, u"胆囊(胆囊壁欠光滑。)"_s}));
        // The first action inserts liverSpot at cursor position 1, between 甲 and 乙; the outer menu
        // is then closed so the next phraseMenu call opens it again.
        menu->actions().first()->trigger();
        named<QMenu>(&w, u"字体右键"_s)->close();
        QCOMPARE(findings->toPlainText(), u"甲"_s + liverSpot + u"乙"_s);

        // Each box lists the phrases meant for it.
        QCOMPARE(menuItems(phraseMenu(w, u"备注编辑框"_s)), QStringList{recheck});
        named<QMenu>(&w, u"字体右键"_s)->close();
        // No phrase targets 超声提示编辑框, so its submenu holds a single disabled item.
        QCOMPARE(menuItems(phraseMenu(w, u"超声提示编辑框"_s)), QStringList{u"[off]"_s});
        named<QMenu>(&w, u"字体右键"_s)->close();

        // Reordered and deleted within an organ, in the database too.
        t = openTemplates(w);
        addPhrase(t, 0, 0, u"双肾未见明显异常。"_s);
        auto *list = named<QListWidget>(t, u"常用语列表框"_s);
        // The new phrase is appended as row 2 of organ 0's list, after groin and recheck, and
        // becomes current.
        QCOMPARE(list->currentRow(), 2);
        named<QPushButton>(t, u"常用语上移按钮"_s)->click();
        named<QPushButton>(t, u"常用语上移按钮"_s)->click();
        // Two moves up make it organ 0's first row; in storage that is index 2, because the organ
        // 1 and organ 2 rows added earlier stay ahead of organ 0's.
        QCOMPARE(stored().at(2).text, u"双肾未见明显异常。"_s);
        list->setCurrentRow(1);
        // Row 1 is now groin; the first delete is answered no and keeps five rows, the second is
        // answered yes and removes it.
        m_f->messages->answer = false;
        named<QPushButton>(t, u"常用语删除按钮"_s)->click();
        QCOMPARE(stored().size(), 5);
        m_f->messages->answer = true;
        named<QPushButton>(t, u"常用语删除按钮"_s)->click();
        QCOMPARE(stored().size(), 4);
        // The window's copy agrees with storage after the delete: 双肾 at index 2, recheck at 3.
        QCOMPARE(m_f->window->reportTemplates()->templates().phrases.at(2).text, u"双肾未见明显异常。"_s);
        QCOMPARE(m_f->window->reportTemplates()->templates().phrases.at(3).text, recheck);
    }

    void sharedBetweenTwoWindowsOnOneDatabase()
    {
        {
            // The first window lives in an inner block and is reset before the second opens, so
            // only the database carries the templates across.
            MainWindow &first = openLoggedIn();
            ReportTemplateWindow *t = openTemplates(first);
            addPhrase(t, 0, 2, recheck);
            addFinding(t, 1, u"肝周积液"_s, u"肝周见液性暗区，深约mm。"_s, u"肝周积液"_s);
        }
        m_f->window.reset();
        // The second workstation has settings of its own, and the same database.
        WindowFixture other;
        TestSupport::writeSettings(other.runDir.path(), u"[sjk]\nsjkdz="_s + m_db + u"\n"_s);
        MainWindow &second = other.open();
        QVERIFY(WindowFixture::logIn(second));
        QVERIFY(WindowFixture::waitForLoginBackup(second));
        const ReportTemplates &shared = second.reportTemplates()->templates();
        QCOMPARE(shared.phrases.size(), 1);
        // ownFindings(1) counts the own findings on organ 1, the one addFinding put there through
        // the first window.
        QCOMPARE(shared.wording.ownFindings(1).size(), 1);
        // The disease panel lists the own finding after the built-in ones.
        second.tabs()->setCurrentIndex(1);
        QTest::mouseClick(named<QWidget>(&second, u"肝脏选择框"_s), Qt::RightButton, {}, QPoint(10, 10));
        auto *diseases = named<QListWidget>(&second, u"疾病选择列表框"_s);
        // Twenty-two rows: 21 built-in 肝脏 diseases, then the own finding at index 21.
        QCOMPARE(diseases->count(), 22);
        QCOMPARE(diseases->item(21)->text(), u"肝周积液"_s);
        QCOMPARE(menuItems(phraseMenu(second, u"备注编辑框"_s)), QStringList{recheck});
        named<QMenu>(&second, u"字体右键"_s)->close();
    }

    void ownFindingTickedInThePanelComposes()
    {
        MainWindow &w = openLoggedIn();
        ReportTemplateWindow *t = openTemplates(w);
        addFinding(t, 1, u"肝周积液"_s, u"肝周见液性暗区，深约mm。"_s, u"肝周积液"_s);
        t->close();

        QTest::mouseClick(named<QWidget>(&w, u"肝脏选择框"_s), Qt::RightButton, {}, QPoint(10, 10));
        auto *diseases = named<QListWidget>(&w, u"疾病选择列表框"_s);
        // Index 21 is the own finding and 0 the first built-in disease; with both ticked the
        // impression joins them with 伴 in list order.
        diseases->item(21)->setCheckState(Qt::Checked);
        diseases->item(0)->setCheckState(Qt::Checked);
        named<QAbstractButton>(&w, u"确认并退出按钮"_s)->click();
        // 胆囊 is ticked with no disease, so the impression gets a second numbered line for it.
        named<QAbstractButton>(&w, u"胆囊选择框"_s)->click();
        const QString impression = u"1、脂肪肝伴肝周积液。\n2、胆未见明显异常声像。"_s;
        QCOMPARE(compose(w, u"正常结论按钮"_s, u"超声提示编辑框"_s), impression);
        // The own finding's sentence follows the liver text that ends in 胆总管内径mm and comes before
        // the 胆囊 text.
        QVERIFY(compose(w, u"正常描述按钮"_s, u"超声所见编辑框"_s)
                    .contains(u"胆总管内径mm，肝周见液性暗区，深约mm。胆囊"_s));

        // A finding added before it and moved to the top: the tick stays with its finding.
        t = openTemplates(w);
        addFinding(t, 1, u"肝内强光点"_s, u"肝内见散在强回声光点。"_s, u"肝内强光点"_s);
        named<QPushButton>(t, u"疾病上移按钮"_s)->click();
        QCOMPARE(w.reportTemplates()->templates().wording.ownFindings(1).first().name, u"肝内强光点"_s);
        // The new finding was added after 肝周积液 and moved above it; the unchanged impression shows
        // the tick followed 肝周积液 to its new index.
        QCOMPARE(compose(w, u"正常结论按钮"_s, u"超声提示编辑框"_s), impression);
        // Deleted: it leaves the composition, the built-in code stays.
        named<QListWidget>(t, u"自定义疾病列表框"_s)->setCurrentRow(1);
        named<QPushButton>(t, u"疾病删除按钮"_s)->click();
        QCOMPARE(compose(w, u"正常结论按钮"_s, u"超声提示编辑框"_s), u"1、脂肪肝。\n2、胆未见明显异常声像。"_s);
        // A name the organ's list has already is refused.
        addFinding(t, 1, u"脂肪肝"_s, u"甲"_s, u"乙"_s);
        QCOMPARE(m_f->messages->shown.last().text, u"“脂肪肝”已是肝脏的内置疾病。"_s);
        // The refused add shows the message and leaves organ 1 with its one remaining own finding.
        QCOMPARE(w.reportTemplates()->templates().wording.ownFindings(1).size(), 1);
    }

    void normalSentenceRewrittenAndRestored()
    {
        MainWindow &w = openLoggedIn();
        ReportTemplateWindow *t = openTemplates(w);
        t->showOrgan(1);
        // Tab 2 holds the normal sentences; the edit box starts with the prepared sentence of the
        // organ shown.
        named<QTabWidget>(t, u"报告模板选择夹"_s)->setCurrentIndex(2);
        auto *text = named<QPlainTextEdit>(t, u"正常描述编辑框"_s);
        const QString prepared = text->toPlainText();
        QVERIFY(prepared.startsWith(u"肝脏形态大小正常"_s));
        text->setPlainText(u"肝脏大小形态正常，包膜光整。"_s);
        named<QPushButton>(t, u"正常描述保存按钮"_s)->click();
        // Once saved, row 0's label gains （已修改）.
        QCOMPARE(named<QListWidget>(t, u"正常描述列表框"_s)->item(0)->text(), u"肝脏（已修改）"_s);
        named<QAbstractButton>(&w, u"肝脏选择框"_s)->click();
        // With 肝脏 ticked and no disease, the rewritten sentence stands in for the prepared one,
        // followed by the closing CDFI sentence.
        QCOMPARE(compose(w, u"正常描述按钮"_s, u"超声所见编辑框"_s),
                 u"肝脏大小形态正常，包膜光整。CDFI：上述脏器未探及异常血流信号。"_s);
        // Restoring brings the prepared text back and removes the stored row, leaving the database
        // empty.
        named<QPushButton>(t, u"正常描述恢复按钮"_s)->click();
        QCOMPARE(text->toPlainText(), prepared);
        QVERIFY(stored().isEmpty());
        QCOMPARE(compose(w, u"正常描述按钮"_s, u"超声所见编辑框"_s),
                 prepared + u"CDFI：上述脏器未探及异常血流信号。"_s);
    }

    void exportedAndImported()
    {
        MainWindow &w = openLoggedIn();
        ReportTemplateWindow *t = openTemplates(w);
        addPhrase(t, 1, 1, u"肝内钙化灶"_s);
        const ReportTemplates before = w.reportTemplates()->templates();
        QTemporaryDir dir;
        // The save path has no extension; the file is read back as 科室模板.json.
        m_files->save = dir.filePath(u"科室模板"_s);
        named<QPushButton>(t, u"报告模板导出按钮"_s)->click();
        const QByteArray exported = TestSupport::readFile(dir.filePath(u"科室模板.json"_s));
        // Parsing the exported bytes must give back exactly the templates held before the export.
        QCOMPARE(ReportTemplates::fromJson(exported, nullptr), std::optional(before));

        // A bad file: a clear message, and nothing changes.
        TestSupport::writeFile(dir.filePath(u"bad.json"_s), "{\"format\": \"chengying-report-templates\", ");
        m_files->open = dir.filePath(u"bad.json"_s);
        named<QPushButton>(t, u"报告模板导入按钮"_s)->click();
        QVERIFY2(m_f->messages->shown.last().text.startsWith(
                     u"报告模板没有导入，现有模板不变。\n原因：文件不是有效的JSON格式"_s),
                 qPrintable(m_f->messages->shown.last().text));
        // After the parse error both the window's copy and storage keep the one phrase from
        // before.
        QCOMPARE(w.reportTemplates()->templates(), before);
        QCOMPARE(stored().size(), 1);

        // Another department's file replaces the templates only when the doctor says 是.
        ReportTemplates theirs;
        // Two 通用 phrases and one finding on organ 2 give the counts the confirmation question
        // names.
        theirs.phrases = {{0, PhraseBox::Remarks, recheck}, {0, PhraseBox::Findings, groin}};
        theirs.wording.setOwnFindings(2, {{u"胆固醇结晶"_s, u"囊壁见彗尾样强回声。"_s, u"胆囊壁胆固醇结晶"_s}});
        TestSupport::writeFile(dir.filePath(u"theirs.json"_s), theirs.toJson());
        m_files->open = dir.filePath(u"theirs.json"_s);
        // Answering no keeps the current templates after the question is shown.
        m_f->messages->answer = false;
        named<QPushButton>(t, u"报告模板导入按钮"_s)->click();
        QCOMPARE(
            m_f->messages->shown.last().text,
            u"导入后，现有的全部报告模板将由文件中的2条常用语、1种自定义疾病和0条修改过的正常描述代替。是否导入？"_s);
        QCOMPARE(w.reportTemplates()->templates(), before);
        m_f->messages->answer = true;
        named<QPushButton>(t, u"报告模板导入按钮"_s)->click();
        QCOMPARE(w.reportTemplates()->templates(), theirs);
        QCOMPARE(t->templates(), theirs);
        // After yes, the main window, the template window and storage all hold the file's content:
        // two phrases plus one own finding make three stored rows.
        QCOMPARE(stored().size(), 3);
        // Only groin targets the findings box, so the menu lists it alone.
        QCOMPARE(menuItems(phraseMenu(w, u"超声所见编辑框"_s)), QStringList{groin});
        named<QMenu>(&w, u"字体右键"_s)->close();
    }

    void failedSaveChangesNothing()
    {
        // The failing-writes layer exists before login but fails writes only between arm and
        // disarm, so the first phrase saves and the second does not.
        FailingWritesVfs disk;
        MainWindow &w = openLoggedIn();
        ReportTemplateWindow *t = openTemplates(w);
        addPhrase(t, 0, 2, recheck);
        disk.arm();
        addPhrase(t, 0, 2, groin);
        disk.disarm();
        QVERIFY2(m_f->messages->shown.last().text.startsWith(u"报告模板未能保存，原来的模板不变。\n原因："_s),
                 qPrintable(m_f->messages->shown.last().text));
        // A failed save leaves the window's copy, the list and storage at the one phrase saved
        // earlier.
        QCOMPARE(w.reportTemplates()->templates().phrases.size(), 1);
        QCOMPARE(named<QListWidget>(t, u"常用语列表框"_s)->count(), 1);
        QCOMPARE(stored().size(), 1);
    }
};

QTEST_MAIN(ReportTemplatesGuiTest)
#include "ReportTemplatesGuiTest.moc"
