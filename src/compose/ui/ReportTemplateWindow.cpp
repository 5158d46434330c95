/*
 * Lets a doctor edit a working copy of the report templates organ by organ, on three tabs:
 * phrases, the organ's own findings and its normal sentences. The organ list on the left drives
 * showOrgan(), which enables the tabs that apply and rebuilds all three lists from m_templates.
 * Each add, change, delete, move, save or restore builds a changed copy and, where a rule exists,
 * checks it with ReportTemplates. It then passes the copy to commit(). Only when the commit
 * routine accepts it does m_templates take the copy; the organ counts and the edited list are then
 * rebuilt with the edited row selected.
 */
#include "ReportTemplateWindow.h"

#include "MessageBoxes.h"
#include "OrganCatalogue.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tab indices, in the order the constructor adds the pages.
enum Tab { PhraseTab, FindingTab, NormalTab };

// Editors hold "\n"; the templates keep the report's "\r\n".
QString forEditor(const QString &text)
{
    QString t = text;
    return t.replace(u"\r\n"_s, u"\n"_s);
}

// Used for list rows, which show a text on a single line; the tooltip keeps the line breaks.
QString oneLine(const QString &text)
{
    QString t = text;
    return t.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
}

// `height` 0: the editor takes the room its page leaves.
QPlainTextEdit *editor(const QString &name, int height, QWidget *parent)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    if (height > 0)
        e->setFixedHeight(height);
    return e;
}

QListWidget *list(const QString &name, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // The Song face's lines are as high as its characters: rows get some air.
    l->setSpacing(2);
    return l;
}

} // namespace

ReportTemplateWindow::ReportTemplateWindow(MessageBoxes &messages, Commit commit, QWidget *parent)
    : QDialog(parent), m_messages(messages), m_commit(std::move(commit))
{
    setObjectName(u"报告模板窗口"_s);
    setWindowTitle(u"报告模板"_s);
    resize(820, 560);

    m_organs = list(u"报告模板器官列表框"_s, this);
    m_organs->setFixedWidth(130);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"报告模板选择夹"_s);
    auto *phrasePage = new QWidget;
    auto *findingPage = new QWidget;
    auto *normalPage = new QWidget;
    m_tabs->addTab(phrasePage, u"常用语"_s);
    m_tabs->addTab(findingPage, u"自定义疾病"_s);
    m_tabs->addTab(normalPage, u"正常描述"_s);
    buildPhrasePage(phrasePage);
    buildFindingPage(findingPage);
    buildNormalPage(normalPage);

    auto *body = new QHBoxLayout;
    body->addWidget(m_organs);
    body->addWidget(m_tabs, 1);
    auto *bottom = new QHBoxLayout;
    auto *hint = new QLabel(u"模板保存在记录数据库中，共用一个数据库的工作站共用这些模板。"_s, this);
    hint->setObjectName(u"报告模板说明标签"_s);
    bottom->addWidget(hint, 1);
    // No handler here: these three are connected just below, each looked up again by its object
    // name.
    bottom->addWidget(button(u"报告模板导入按钮"_s, u"导入…"_s, this, nullptr));
    bottom->addWidget(button(u"报告模板导出按钮"_s, u"导出…"_s, this, nullptr));
    bottom->addWidget(button(u"报告模板关闭按钮"_s, u"关闭"_s, this, nullptr));
    connect(findChild<QPushButton *>(u"报告模板导入按钮"_s), &QPushButton::clicked, this,
            &ReportTemplateWindow::importRequested);
    connect(findChild<QPushButton *>(u"报告模板导出按钮"_s), &QPushButton::clicked, this,
            &ReportTemplateWindow::exportRequested);
    // Close only accepts the dialog; every edit has already been committed on its own, so nothing
    // is pending.
    connect(findChild<QPushButton *>(u"报告模板关闭按钮"_s), &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // A row of -1 means no selection and leaves the shown organ as it is.
    connect(m_organs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showOrgan(row);
    });
    // The list must be filled before showOrgan() can select a row in it.
    refreshOrgans();
    showOrgan(ReportTemplates::General);
}

QPushButton *ReportTemplateWindow::button(const QString &name, const QString &caption, QWidget *parent,
                                          void (ReportTemplateWindow::*handler)())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With autoDefault off, these buttons never become the dialog's default button, which Enter
    // would press.
    b->setAutoDefault(false);
    if (handler)
        connect(b, &QPushButton::clicked, this, handler);
    return b;
}

void ReportTemplateWindow::buildPhrasePage(QWidget *page)
{
    m_phrases = list(u"常用语列表框"_s, page);
    m_phraseBox = new QComboBox(page);
    m_phraseBox->setObjectName(u"常用语目标组合框"_s);
    // The items go in PhraseBox order, so a combo index and a PhraseBox value convert directly
    // both ways, as onPhrasePicked and phraseFromEditors rely on.
    for (PhraseBox box : {PhraseBox::Findings, PhraseBox::Impression, PhraseBox::Remarks})
        m_phraseBox->addItem(ReportTemplates::boxName(box));
    m_phraseText = editor(u"常用语编辑框"_s, 84, page);
    auto *form = new QFormLayout;
    form->addRow(u"插入到"_s, m_phraseBox);
    form->addRow(u"内容"_s, m_phraseText);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(u"常用语增加按钮"_s, u"增加"_s, page, &ReportTemplateWindow::addPhrase));
    buttons->addWidget(button(u"常用语修改按钮"_s, u"修改"_s, page, &ReportTemplateWindow::changePhrase));
    buttons->addWidget(button(u"常用语删除按钮"_s, u"删除"_s, page, &ReportTemplateWindow::deletePhrase));
    buttons->addWidget(button(u"常用语上移按钮"_s, u"上移"_s, page, &ReportTemplateWindow::phraseUp));
    buttons->addWidget(button(u"常用语下移按钮"_s, u"下移"_s, page, &ReportTemplateWindow::phraseDown));
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_phrases, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_phrases, &QListWidget::currentRowChanged, this, &ReportTemplateWindow::onPhrasePicked);
}

void ReportTemplateWindow::buildFindingPage(QWidget *page)
{
    m_findings = list(u"自定义疾病列表框"_s, page);
    m_findingName = new QLineEdit(page);
    m_findingName->setObjectName(u"疾病名称编辑框"_s);
    m_findingName->setMaxLength(ReportTemplates::MaxNameLength);
    m_findingText = editor(u"疾病所见编辑框"_s, 64, page);
    m_findingImpression = editor(u"疾病提示编辑框"_s, 40, page);
    m_findingNote = new QLabel(page);
    m_findingNote->setObjectName(u"自定义疾病说明标签"_s);
    m_findingNote->setWordWrap(true);
    m_findingNote->setText(
        u"勾选后，所见句接在该器官的描述之后，提示句与该器官的其他疾病一起写进编号结论。左右成对的器官不用写“左”“右”，会自动加上。"_s);
    auto *form = new QFormLayout;
    form->addRow(u"疾病名称"_s, m_findingName);
    form->addRow(u"超声所见句"_s, m_findingText);
    form->addRow(u"超声提示句"_s, m_findingImpression);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(u"疾病增加按钮"_s, u"增加"_s, page, &ReportTemplateWindow::addFinding));
    buttons->addWidget(button(u"疾病修改按钮"_s, u"修改"_s, page, &ReportTemplateWindow::changeFinding));
    buttons->addWidget(button(u"疾病删除按钮"_s, u"删除"_s, page, &ReportTemplateWindow::deleteFinding));
    buttons->addWidget(button(u"疾病上移按钮"_s, u"上移"_s, page, &ReportTemplateWindow::findingUp));
    buttons->addWidget(button(u"疾病下移按钮"_s, u"下移"_s, page, &ReportTemplateWindow::findingDown));
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_findings, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_findingNote);
    connect(m_findings, &QListWidget::currentRowChanged, this, &ReportTemplateWindow::onFindingPicked);
}

void ReportTemplateWindow::buildNormalPage(QWidget *page)
{
    m_normals = list(u"正常描述列表框"_s, page);
    m_normals->setFixedHeight(110);
    m_normalText = editor(u"正常描述编辑框"_s, 0, page);
    m_normalState = new QLabel(page);
    m_normalState->setObjectName(u"正常描述状态标签"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(u"正常描述保存按钮"_s, u"保存"_s, page, &ReportTemplateWindow::saveNormal));
    buttons->addWidget(button(u"正常描述恢复按钮"_s, u"恢复默认"_s, page, &ReportTemplateWindow::restoreNormal));
    buttons->addWidget(m_normalState, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(u"器官勾选而未选疾病时写入超声所见的句子："_s, page));
    layout->addWidget(m_normals);
    layout->addWidget(m_normalText, 1);
    layout->addLayout(buttons);
    connect(m_normals, &QListWidget::currentRowChanged, this, &ReportTemplateWindow::onNormalPicked);
}

void ReportTemplateWindow::notify(const QString &text)
{
    m_messages.notify(this, u"提示"_s, text, MessageBoxes::Icon::None);
}

// Adopts next only after the routine accepted it. The organ list is rebuilt for its counts, but
// the page lists are left to the caller, which chooses the row to select.
bool ReportTemplateWindow::commit(const ReportTemplates &next)
{
    if (!m_commit(next))
        return false;
    m_templates = next;
    refreshOrgans();
    return true;
}

// Replaces the whole working copy without committing it, then redraws everything for the organ
// already shown.
void ReportTemplateWindow::setTemplates(const ReportTemplates &templates)
{
    m_templates = templates;
    refreshOrgans();
    showOrgan(m_organ);
}

void ReportTemplateWindow::refreshOrgans()
{
    // Each organ shows how many texts of its own it has.
    auto count = [this](int organ) {
        // Example: an organ with two phrases, one own finding and one rewritten normal sentence
        // shows its caption followed by （4）; an organ with none shows the bare caption.
        qsizetype n = 0;
        for (const Phrase &p : std::as_const(m_templates.phrases))
            n += p.organ == organ ? 1 : 0;
        n += m_templates.wording.ownFindings(organ).size();
        for (NormalSentences::Name name : NormalSentences::sentencesOf(organ))
            n += m_templates.wording.isRewritten(name) ? 1 : 0;
        return n;
    };
    QStringList names{ReportTemplates::organName(ReportTemplates::General)};
    QList<int> numbers{ReportTemplates::General};
    for (const Organ &organ : OrganCatalogue::organs()) {
        names.append(organ.caption);
        numbers.append(organ.number);
    }
    // Signals are blocked so that clearing and refilling does not call showOrgan(). The previous
    // row is kept, or row 0 on the first fill, when it was -1.
    const QSignalBlocker blocker(m_organs);
    const int row = m_organs->currentRow();
    m_organs->clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype n = count(numbers.at(i));
        m_organs->addItem(n > 0 ? u"%1（%2）"_s.arg(names.at(i)).arg(n) : names.at(i));
    }
    m_organs->setCurrentRow(std::max(row, 0));
}

void ReportTemplateWindow::showOrgan(int organ)
{
    m_organ = organ;
    // "通用" first, then the organs in the order of their numbers.
    const int row = OrganCatalogue::organ(organ) ? organ : 0;
    if (m_organs->currentRow() != row) {
        const QSignalBlocker blocker(m_organs);
        m_organs->setCurrentRow(row);
    }
    // The findings tab needs an organ that can hold a list, and the normal tab is for organs only.
    // If the current tab becomes disabled, the view falls back to the phrase tab.
    const bool hasList = ReportWording::capacity(organ) > 0;
    m_tabs->setTabEnabled(FindingTab, hasList);
    m_tabs->setTabEnabled(NormalTab, organ != ReportTemplates::General);
    if (!m_tabs->isTabEnabled(m_tabs->currentIndex()))
        m_tabs->setCurrentIndex(PhraseTab);
    refreshPhrases();
    refreshFindings();
    refreshNormals();
}

// Phrases -------------------------------------------------------------------

QList<int> ReportTemplateWindow::phraseRows() const
{
    QList<int> rows;
    for (qsizetype i = 0; i < m_templates.phrases.size(); ++i) {
        if (m_templates.phrases.at(i).organ == m_organ)
            rows.append(int(i));
    }
    return rows;
}

void ReportTemplateWindow::refreshPhrases(int select)
{
    const QSignalBlocker blocker(m_phrases);
    m_phrases->clear();
    for (int row : phraseRows()) {
        const Phrase &p = m_templates.phrases.at(row);
        auto *item =
            new QListWidgetItem(u"【%1】%2"_s.arg(ReportTemplates::boxName(p.box), oneLine(p.text)), m_phrases);
        item->setToolTip(forEditor(p.text));
    }
    // Signals are blocked, so selecting does not refill the editors; after an add, change or move
    // they already hold that phrase. With no row, the editor is emptied instead.
    m_phrases->setCurrentRow(select);
    if (select < 0)
        m_phraseText->clear();
}

void ReportTemplateWindow::onPhrasePicked()
{
    const QList<int> rows = phraseRows();
    const int row = m_phrases->currentRow();
    // The list row indexes phraseRows(), not m_templates.phrases. The guard covers an empty list
    // and a row past its end.
    if (row < 0 || row >= rows.size())
        return;
    const Phrase &p = m_templates.phrases.at(rows.at(row));
    m_phraseBox->setCurrentIndex(int(p.box));
    m_phraseText->setPlainText(forEditor(p.text));
}

Phrase ReportTemplateWindow::phraseFromEditors() const
{
    // The phrase goes to the organ shown. The editor's \n is turned back into report line breaks
    // before the phrase is checked or stored.
    return {m_organ, PhraseBox(m_phraseBox->currentIndex()), withReportLineBreaks(m_phraseText->toPlainText())};
}

void ReportTemplateWindow::addPhrase()
{
    const Phrase phrase = phraseFromEditors();
    if (const QString problem = ReportTemplates::phraseProblem(phrase); !problem.isEmpty())
        return notify(problem);
    ReportTemplates next = m_templates;
    next.phrases.append(phrase);
    // An added phrase is the last of this organ's, wherever it lands in the full list, so its row
    // is the new count minus one.
    if (commit(next))
        refreshPhrases(int(phraseRows().size()) - 1);
}

void ReportTemplateWindow::changePhrase()
{
    const QList<int> rows = phraseRows();
    const int row = m_phrases->currentRow();
    if (row < 0 || row >= rows.size())
        return notify(u"请先在列表中选择要修改的常用语。"_s);
    const Phrase phrase = phraseFromEditors();
    if (const QString problem = ReportTemplates::phraseProblem(phrase); !problem.isEmpty())
        return notify(problem);
    ReportTemplates next = m_templates;
    // rows.at(row) maps the list row to its place in the full list. The organ stays m_organ, so
    // the same row is selected again.
    next.phrases[rows.at(row)] = phrase;
    if (commit(next))
        refreshPhrases(row);
}

void ReportTemplateWindow::deletePhrase()
{
    const QList<int> rows = phraseRows();
    const int row = m_phrases->currentRow();
    if (row < 0 || row >= rows.size())
        return notify(u"请先在列表中选择要删除的常用语。"_s);
    if (!m_messages.ask(this, u"询问"_s, u"确定删除这条常用语吗？"_s))
        return;
    ReportTemplates next = m_templates;
    // rows was taken before the removal, so its size is the old count for this organ.
    next.phrases.removeAt(rows.at(row));
    if (commit(next))
        refreshPhrases(std::min(row, int(rows.size()) - 2));
}

void ReportTemplateWindow::movePhrase(int step)
{
    const QList<int> rows = phraseRows();
    const int row = m_phrases->currentRow();
    const int to = row + step;
    if (row < 0 || row >= rows.size() || to < 0 || to >= rows.size())
        return;
    ReportTemplates next = m_templates;
    // Swaps two of this organ's phrases in the full list; any other organs' phrases between them
    // keep their places.
    next.phrases.swapItemsAt(rows.at(row), rows.at(to));
    if (commit(next))
        refreshPhrases(to);
}

// Own findings --------------------------------------------------------------

void ReportTemplateWindow::refreshFindings(int select)
{
    // Blocked so that clearing the list does not fire onFindingPicked for a row that is gone.
    const QSignalBlocker blocker(m_findings);
    m_findings->clear();
    for (const OwnFinding &f : m_templates.wording.ownFindings(m_organ)) {
        auto *item = new QListWidgetItem(f.name, m_findings);
        item->setToolTip(forEditor(f.findings) + u"\n"_s + forEditor(f.impression));
    }
    m_findings->setCurrentRow(select);
    // With no selection, all three finding editors are emptied; otherwise they keep the values
    // just edited.
    if (select < 0) {
        m_findingName->clear();
        m_findingText->clear();
        m_findingImpression->clear();
    }
}

void ReportTemplateWindow::onFindingPicked()
{
    // Here the list row is the finding's index in the organ's own list, with no mapping needed.
    const QList<OwnFinding> &own = m_templates.wording.ownFindings(m_organ);
    const int row = m_findings->currentRow();
    if (row < 0 || row >= own.size())
        return;
    m_findingName->setText(own.at(row).name);
    m_findingText->setPlainText(forEditor(own.at(row).findings));
    m_findingImpression->setPlainText(forEditor(own.at(row).impression));
}

OwnFinding ReportTemplateWindow::findingFromEditors() const
{
    return {m_findingName->text().trimmed(), withReportLineBreaks(m_findingText->toPlainText()),
            withReportLineBreaks(m_findingImpression->toPlainText())};
}

void ReportTemplateWindow::addFinding()
{
    const OwnFinding finding = findingFromEditors();
    QList<OwnFinding> own = m_templates.wording.ownFindings(m_organ);
    // The new finding is checked together with the findings the organ already has.
    if (const QString problem = ReportTemplates::findingProblem(m_organ, finding, own); !problem.isEmpty())
        return notify(problem);
    own.append(finding);
    ReportTemplates next = m_templates;
    // The whole list for the organ is replaced in the copy, so add, change, delete and move all
    // commit the same way.
    next.wording.setOwnFindings(m_organ, own);
    if (commit(next))
        refreshFindings(int(own.size()) - 1);
}

void ReportTemplateWindow::changeFinding()
{
    QList<OwnFinding> own = m_templates.wording.ownFindings(m_organ);
    const int row = m_findings->currentRow();
    if (row < 0 || row >= own.size())
        return notify(u"请先在列表中选择要修改的疾病。"_s);
    const OwnFinding finding = findingFromEditors();
    // The edited row is removed from the comparison list, so the finding is weighed only against
    // the organ's other findings.
    QList<OwnFinding> others = own;
    others.removeAt(row);
    if (const QString problem = ReportTemplates::findingProblem(m_organ, finding, others); !problem.isEmpty())
        return notify(problem);
    own[row] = finding;
    ReportTemplates next = m_templates;
    next.wording.setOwnFindings(m_organ, own);
    if (commit(next))
        refreshFindings(row);
}

void ReportTemplateWindow::deleteFinding()
{
    QList<OwnFinding> own = m_templates.wording.ownFindings(m_organ);
    const int row = m_findings->currentRow();
    if (row < 0 || row >= own.size())
        return notify(u"请先在列表中选择要删除的疾病。"_s);
    if (!m_messages.ask(this, u"询问"_s, u"确定删除疾病“%1”吗？"_s.arg(own.at(row).name)))
        return;
    own.removeAt(row);
    ReportTemplates next = m_templates;
    next.wording.setOwnFindings(m_organ, own);
    if (commit(next))
        refreshFindings(std::min(row, int(own.size()) - 1));
}

void ReportTemplateWindow::moveFinding(int step)
{
    QList<OwnFinding> own = m_templates.wording.ownFindings(m_organ);
    const int row = m_findings->currentRow();
    const int to = row + step;
    if (row < 0 || row >= own.size() || to < 0 || to >= own.size())
        return;
    // Rows are direct indices into the organ's own list, so the swap needs no mapping.
    own.swapItemsAt(row, to);
    ReportTemplates next = m_templates;
    next.wording.setOwnFindings(m_organ, own);
    if (commit(next))
        refreshFindings(to);
}

// Normal sentences ----------------------------------------------------------

void ReportTemplateWindow::refreshNormals(int select)
{
    const QSignalBlocker blocker(m_normals);
    m_normals->clear();
    // The list rows match this sequence, and onNormalPicked, saveNormal and restoreNormal all map
    // rows through it the same way.
    const QList<NormalSentences::Name> names = NormalSentences::sentencesOf(m_organ);
    for (NormalSentences::Name name : names) {
        const bool own = m_templates.wording.isRewritten(name);
        m_normals->addItem(NormalSentences::label(name) + (own ? u"（已修改）"_s : QString()));
    }
    // Unlike the other lists, a sentence is selected whenever the organ has any. Signals are
    // blocked, so onNormalPicked is called directly to fill the editor.
    m_normals->setCurrentRow(names.isEmpty() ? -1 : std::max(select, 0));
    onNormalPicked();
}

void ReportTemplateWindow::onNormalPicked()
{
    const QList<NormalSentences::Name> names = NormalSentences::sentencesOf(m_organ);
    const int row = m_normals->currentRow();
    if (row < 0 || row >= names.size()) {
        m_normalText->clear();
        m_normalState->clear();
        return;
    }
    const NormalSentences::Name name = names.at(row);
    // normalSentence gives the text in force, rewritten or built in; the state label tells which
    // it is.
    m_normalText->setPlainText(forEditor(m_templates.wording.normalSentence(name)));
    m_normalState->setText(m_templates.wording.isRewritten(name) ? u"已修改，与软件原有的句子不同。"_s
                                                                 : u"软件原有的句子。"_s);
}

void ReportTemplateWindow::saveNormal()
{
    const QList<NormalSentences::Name> names = NormalSentences::sentencesOf(m_organ);
    const int row = m_normals->currentRow();
    if (row < 0 || row >= names.size())
        return;
    // Converted and checked the same way as a phrase before it replaces the sentence.
    const QString text = withReportLineBreaks(m_normalText->toPlainText());
    if (const QString problem = ReportTemplates::normalSentenceProblem(text); !problem.isEmpty())
        return notify(problem);
    ReportTemplates next = m_templates;
    next.wording.setNormalSentence(names.at(row), text);
    if (commit(next))
        refreshNormals(row);
}

void ReportTemplateWindow::restoreNormal()
{
    const QList<NormalSentences::Name> names = NormalSentences::sentencesOf(m_organ);
    const int row = m_normals->currentRow();
    if (row < 0 || row >= names.size())
        return;
    ReportTemplates next = m_templates;
    // An empty text clears the rewrite. When there was none, next equals m_templates and the list
    // is only redrawn, with no commit.
    next.wording.setNormalSentence(names.at(row), QString());
    if (next == m_templates || commit(next))
        refreshNormals(row);
}
