/*
 * Holds the session's report templates and stores them in the record database as text rows. It
 * also moves them to and from JSON files. load() and forget() set the in-memory copy through
 * use(), which also hands the wording to the organ panel, updates an open window and emits
 * changed(). The window's commit routine is save(): it writes the database first and adopts the
 * new set only on success. Import asks for confirmation before replacing everything, then goes
 * through the same save().
 */
#include "ReportTemplatesController.h"

#include "AtomicFile.h"
#include "FileDialogs.h"
#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "OrganCatalogue.h"
#include "OrganPanel.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"
#include "ReportTemplateWindow.h"
#include "ReportTextStore.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// What each stored row is.
enum RowKind { PhraseRow = 1, FindingRow = 2, NormalSentenceRow = 3 };

// A file larger than this is no templates file.
constexpr qint64 MaxImportBytes = 16 * 1024 * 1024;

// Rows go out in this order: phrases in list order, then each organ's own findings in catalogue
// order, then only the rewritten normal sentences. Built-in sentences are not stored.
QList<ReportTextRow> toRows(const ReportTemplates &templates)
{
    QList<ReportTextRow> rows;
    for (const Phrase &p : templates.phrases)
        rows.append({PhraseRow, p.organ, int(p.box), {}, p.text, {}});
    for (const Organ &organ : OrganCatalogue::organs()) {
        for (const OwnFinding &f : templates.wording.ownFindings(organ.number))
            rows.append({FindingRow, organ.number, 0, f.name, f.findings, f.impression});
    }
    for (int i = 0; i < NormalSentences::Count; ++i) {
        const auto name = NormalSentences::Name(i);
        // A sentence row takes the first organ it belongs to, or 0 when it lists none, and is
        // found again by its key rather than its number.
        if (templates.wording.isRewritten(name))
            rows.append({NormalSentenceRow,
                         NormalSentences::organsOf(name).value(0),
                         0,
                         NormalSentences::key(name),
                         templates.wording.normalSentence(name),
                         {}});
    }
    return rows;
}

// Rows this workstation cannot use (another kind, an organ or sentence it
// does not know) are passed over.
ReportTemplates fromRows(const QList<ReportTextRow> &rows)
{
    ReportTemplates templates;
    // Each row passes the same checks the editors use. A finding is checked against the findings
    // already read for its organ, so rows are weighed in stored order.
    for (const ReportTextRow &row : rows) {
        switch (row.kind) {
        case PhraseRow: {
            const Phrase phrase{row.organ, PhraseBox(row.box), row.text};
            if (row.box >= 0 && row.box <= int(PhraseBox::Remarks) && ReportTemplates::phraseProblem(phrase).isEmpty())
                templates.phrases.append(phrase);
            break;
        }
        case FindingRow: {
            QList<OwnFinding> own = templates.wording.ownFindings(row.organ);
            const OwnFinding finding{row.name, row.text, row.impression};
            if (ReportTemplates::findingProblem(row.organ, finding, own).isEmpty()) {
                own.append(finding);
                templates.wording.setOwnFindings(row.organ, own);
            }
            break;
        }
        case NormalSentenceRow: {
            const NormalSentences::Name name = NormalSentences::fromKey(row.name);
            // fromKey returns Count for a key this workstation does not know.
            if (name != NormalSentences::Count && ReportTemplates::normalSentenceProblem(row.text).isEmpty())
                templates.wording.setNormalSentence(name, row.text);
            break;
        }
        default:
            break;
        }
    }
    return templates;
}

} // namespace

ReportTemplatesController::ReportTemplatesController(const PageContext &context, OrganPanel *organs, QObject *parent)
    : QObject(parent), m_s(context), m_organs(organs)
{
    connect(findControl<QPushButton>(m_s.window, u"报告模板按钮"_s), &QPushButton::clicked, this,
            &ReportTemplatesController::showWindow);
}

void ReportTemplatesController::notify(const QString &text, bool warning)
{
    m_s.messages->notify(m_s.window, u"提示"_s, text, warning ? MessageBoxes::Icon::Warning : MessageBoxes::Icon::None);
}

void ReportTemplatesController::use(const ReportTemplates &templates)
{
    m_templates = templates;
    m_organs->setWording(templates.wording);
    if (m_window)
        m_window->setTemplates(templates);
    emit changed();
}

void ReportTemplatesController::load()
{
    QList<ReportTextRow> rows;
    QString error;
    if (!ReportTextStore(m_s.database->engine(), RecordSchema::DatabaseAlias).read(&rows, &error)) {
        // A failed read puts empty templates in use, not the previous ones, and only a hint tells
        // why.
        use({});
        m_s.hint->show(u"报告模板无法读取："_s + error);
        return;
    }
    use(fromRows(rows));
}

void ReportTemplatesController::forget()
{
    if (m_window)
        m_window->close();
    use({});
}

bool ReportTemplatesController::save(const ReportTemplates &next)
{
    QString error;
    if (!ReportTextStore(m_s.database->engine(), RecordSchema::DatabaseAlias).save(toRows(next), &error)) {
        // The warning goes to the window when it is showing, else to the main window. m_templates
        // is left untouched.
        m_s.messages->notify(m_window && m_window->isVisible() ? static_cast<QWidget *>(m_window) : m_s.window,
                             u"提示"_s, u"报告模板未能保存，原来的模板不变。\n原因："_s + error,
                             MessageBoxes::Icon::Warning);
        return false;
    }
    // The window is not updated here: its commit() adopts the set itself, and import calls
    // setTemplates afterwards.
    m_templates = next;
    m_organs->setWording(next.wording);
    emit changed();
    return true;
}

void ReportTemplatesController::showWindow()
{
    // Templates live in the database, so without an open database the window is not shown.
    if (!m_s.database->engine().IsOpen(RecordSchema::DatabaseAlias))
        return notify(u"请先登录并打开记录数据库，报告模板保存在数据库中。"_s);
    if (!m_window) {
        // Created once and kept for later use; its commit routine is save().
        m_window = new ReportTemplateWindow(
            *m_s.messages, [this](const ReportTemplates &next) { return save(next); }, m_s.window);
        m_window->setFont(m_s.window->font());
        connect(m_window, &ReportTemplateWindow::exportRequested, this, &ReportTemplatesController::exportTemplates);
        connect(m_window, &ReportTemplateWindow::importRequested, this, &ReportTemplatesController::importTemplates);
    }
    // Reloaded on every show from the controller's copy.
    m_window->setTemplates(m_templates);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ReportTemplatesController::exportTemplates()
{
    QWidget *parent = m_window ? static_cast<QWidget *>(m_window) : m_s.window;
    QString path = m_s.files->saveFile(parent, u"导出报告模板"_s,
                                       QDir(m_s.documentsFolder).filePath(u"报告模板.json"_s), u"报告模板 (*.json)"_s);
    if (path.isEmpty())
        return;
    // A chosen name without the extension gets .json appended.
    if (!path.endsWith(u".json"_s, Qt::CaseInsensitive))
        path += u".json"_s;
    if (!AtomicFile::write(path, m_templates.toJson()))
        return notify(u"报告模板未能导出到“%1”：文件无法写入（磁盘已满或没有写入权限）。"_s.arg(path), true);
    m_s.hint->show(u"报告模板已导出到 "_s + path);
}

void ReportTemplatesController::importTemplates()
{
    QWidget *parent = m_window ? static_cast<QWidget *>(m_window) : m_s.window;
    const QString path =
        m_s.files->openFile(parent, u"导入报告模板"_s, m_s.documentsFolder, u"报告模板 (*.json);;所有文件 (*)"_s);
    if (path.isEmpty())
        return;
    QFile file(path);
    QString error;
    QByteArray bytes;
    // Files over 16 MiB are refused before reading, and the read itself is capped.
    if (!file.open(QIODevice::ReadOnly))
        error = u"文件无法打开。"_s;
    else if (file.size() > MaxImportBytes)
        error = u"文件过大，不是报告模板文件。"_s;
    else
        bytes = file.read(MaxImportBytes + 1);
    std::optional<ReportTemplates> read;
    // fromJson may fail without setting error, so a general message fills it in.
    if (error.isEmpty() && !(read = ReportTemplates::fromJson(bytes, &error)))
        error = error.isEmpty() ? u"文件无法读取。"_s : error;
    if (!error.isEmpty()) {
        m_s.messages->notify(parent, u"提示"_s, u"报告模板没有导入，现有模板不变。\n原因："_s + error,
                             MessageBoxes::Icon::Warning);
        return;
    }
    // These counts only feed the confirmation question.
    qsizetype findings = 0, normals = 0;
    for (const Organ &organ : OrganCatalogue::organs())
        findings += read->wording.ownFindings(organ.number).size();
    for (int i = 0; i < NormalSentences::Count; ++i)
        normals += read->wording.isRewritten(NormalSentences::Name(i)) ? 1 : 0;
    const QString question =
        u"导入后，现有的全部报告模板将由文件中的%1条常用语、%2种自定义疾病和%3条修改过的正常描述代替。是否导入？"_s
            .arg(read->phrases.size())
            .arg(findings)
            .arg(normals);
    if (!m_s.messages->ask(parent, u"询问"_s, question))
        return;
    // Only after save() succeeds is the open window given the new set.
    if (save(*read)) {
        if (m_window)
            m_window->setTemplates(m_templates);
        m_s.hint->show(u"报告模板已从 "_s + path + u" 导入"_s);
    }
}
