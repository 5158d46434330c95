/*
 * Fills the phrase menu for one report edit box just before it opens, and writes a chosen phrase
 * into that box. prepare() records the box and groups the controller's phrases for that box by
 * organ. It then lists the ticked organs' phrases, then the general ones, then a submenu for each
 * other organ that has phrases. Each action carries its own copy of the phrase text, and insert()
 * writes into the box prepare() last recorded.
 */
#include "PhraseMenu.h"

#include "OrganCatalogue.h"
#include "OrganNumber.h"
#include "OrganPanel.h"
#include "ReportTemplatesController.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Menu captions stay short; the whole phrase is the item's tip.
constexpr int CaptionLength = 36;

// Line breaks become spaces first so the caption stays on one row. Example: a 50-character phrase
// becomes its first 35 characters plus an ellipsis, 36 in all.
QString caption(const QString &text)
{
    QString line = text;
    line.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
    if (line.size() > CaptionLength)
        line = line.left(CaptionLength - 1) + u"…"_s;
    // "&" would mark a shortcut key.
    return line.replace(u"&"_s, u"&&"_s);
}

// The box is told by its object name. Any other box yields no target, so no phrases are grouped
// and the menu shows only the disabled notice.
std::optional<PhraseBox> boxOf(const QPlainTextEdit *box)
{
    const QString name = box->objectName();
    if (name == u"超声所见编辑框")
        return PhraseBox::Findings;
    if (name == u"超声提示编辑框")
        return PhraseBox::Impression;
    if (name == u"备注编辑框")
        return PhraseBox::Remarks;
    return std::nullopt;
}

} // namespace

PhraseMenu::PhraseMenu(QMenu *menu, const ReportTemplatesController *templates, const OrganPanel *organs,
                       QObject *parent)
    : QObject(parent), m_menu(menu), m_templates(templates), m_organs(organs)
{}

void PhraseMenu::prepare(QPlainTextEdit *box)
{
    m_box = box;
    m_menu->clear();
    const std::optional<PhraseBox> target = boxOf(box);
    // One list per organ number from 0 to OrganCount; a phrase whose organ falls outside that
    // range is dropped.
    QList<const Phrase *> byOrgan[OrganNumber::OrganCount + 1];
    if (target) {
        for (const Phrase &p : m_templates->templates().phrases) {
            if (p.box == *target && p.organ >= 0 && p.organ < int(std::size(byOrgan)))
                byOrgan[p.organ].append(&p);
        }
    }
    auto add = [this](QMenu *into, const Phrase *p, const QString &prefix) {
        QAction *action = into->addAction(prefix + caption(p->text));
        action->setObjectName(p->text);
        action->setToolTip(p->text);
        const QString text = p->text;
        // The text is copied into the slot, so the action inserts exactly what its tooltip showed.
        connect(action, &QAction::triggered, this, [this, text] { insert(text); });
    };
    const SelectionState &selection = m_organs->selection();
    bool any = false;
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (!selection.isTicked(organ.number))
            continue;
        for (const Phrase *p : std::as_const(byOrgan[organ.number]))
            add(m_menu, p, organ.caption + u"："_s);
        any = any || !byOrgan[organ.number].isEmpty();
    }
    if (any && !byOrgan[ReportTemplates::General].isEmpty())
        m_menu->addSeparator();
    for (const Phrase *p : std::as_const(byOrgan[ReportTemplates::General]))
        add(m_menu, p, {});
    any = any || !byOrgan[ReportTemplates::General].isEmpty();
    // Only the first unticked organ with phrases gets a separator before its submenu, and only if
    // something was already added above it.
    bool separated = false;
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (selection.isTicked(organ.number) || byOrgan[organ.number].isEmpty())
            continue;
        if (any && !separated)
            m_menu->addSeparator();
        separated = true;
        QMenu *sub = m_menu->addMenu(organ.caption);
        sub->setObjectName(u"常用语菜单_"_s + organ.caption);
        sub->setToolTipsVisible(true);
        for (const Phrase *p : std::as_const(byOrgan[organ.number]))
            add(sub, p, {});
        any = true;
    }
    if (!any) {
        QAction *none = m_menu->addAction(u"（没有常用语，可在设置页“报告模板”中添加）"_s);
        none->setEnabled(false);
    }
    m_menu->setToolTipsVisible(true);
}

void PhraseMenu::insert(const QString &text)
{
    if (!m_box)
        return;
    QString boxText = text;
    // The report keeps \r\n but the edit box holds \n. insertText replaces any selection, and
    // focus goes back to the box afterwards.
    m_box->textCursor().insertText(boxText.replace(u"\r\n"_s, u"\n"_s));
    m_box->setFocus();
}
