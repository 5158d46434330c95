/*
 * Builds the window's widgets from a table of ControlRow entries, each giving a kind, an optional
 * name, a parent by name and optional page index, a rectangle, a caption or '|'-separated item
 * list, flags and an optional finishing callback. buildControls walks the rows in table order:
 * parentOf resolves the parent from the names of earlier rows, create makes the object for the
 * row's kind, and finish applies read-only, the callback and hiding. Finishing a non-page control
 * waits until the page rows after it exist, and disabling waits until every row is built. The
 * first bad row stops the walk and is reported as text, which buildMainWindowControls turns into a
 * fatal error.
 */
#include "MainWindowLayout.h"

#include "Button.h"
#include "Canvas.h"
#include "PlaceControl.h"
#include "ResourceBrowser.h"
#include "TabControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A null field gives an empty string, so rows may leave name, text or parent name unset.
QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// Splits on '|' and drops empty pieces: "A||B" gives A and B, and a null text gives no items.
QStringList items(const char16_t *s)
{
    return text(s).split(u'|', Qt::SkipEmptyParts);
}

template <typename T> T *place(QWidget *parent, const ControlRow &row)
{
    const ControlRect &r = row.rect;
    return placeControl<T>(parent, text(row.name), r.x, r.y, r.w, r.h);
}

QLabel *label(QWidget *parent, const ControlRow &row)
{
    auto *c = place<QLabel>(parent, row);
    c->setText(text(row.text));
    return c;
}

// Adding items to an empty combo selects the first one. An editable combo is set back to no
// selection so its edit field starts empty, while a list-only combo keeps showing the first item.
QComboBox *combo(QWidget *parent, const ControlRow &row, bool editable)
{
    auto *c = place<QComboBox>(parent, row);
    c->setEditable(editable);
    c->addItems(items(row.text));
    if (editable)
        c->setCurrentIndex(-1);
    return c;
}

// Under a QMenu parent the row becomes a submenu titled by its name; otherwise it is a free menu
// owned by the parent widget. Each piece of the text becomes an action whose object name is its
// own text, and "-" becomes a separator: "Open|-|Exit" gives Open, a separator, Exit.
QMenu *menu(QWidget *parent, const ControlRow &row)
{
    QMenu *m = nullptr;
    if (auto *outer = qobject_cast<QMenu *>(parent)) {
        m = outer->addMenu(text(row.name));
        m->setObjectName(text(row.name));
    } else {
        m = new QMenu(parent);
        m->setObjectName(text(row.name));
        m->setTitle(text(row.name));
    }
    for (const QString &item : items(row.text)) {
        if (item == u"-"_s)
            m->addSeparator();
        else
            m->addAction(item)->setObjectName(item);
    }
    return m;
}

// Creates the row's control with its name, rectangle and caption.
QObject *create(QWidget *parent, const ControlRow &row)
{
    switch (row.kind) {
    case ControlKind::Tabs:
        return place<TabControl>(parent, row);
    case ControlKind::Page:
        // parentOf hands a page row only a TabControl as parent, so the cast holds; the page's
        // caption is the row's text.
        return static_cast<TabControl *>(parent)->addPage(text(row.text));
    case ControlKind::Label:
        return label(parent, row);
    case ControlKind::TransparentLabel: {
        // Qt labels are transparent already; the property records the kind for the look.
        QLabel *c = label(parent, row);
        c->setProperty("transparent", true);
        c->setAttribute(Qt::WA_TranslucentBackground);
        return c;
    }
    case ControlKind::PictureBox: {
        auto *c = place<QLabel>(parent, row);
        // The property only marks the label; no picture is set here.
        c->setProperty("pictureBox", true);
        return c;
    }
    case ControlKind::PushButton: {
        auto *c = place<Button>(parent, row);
        c->setText(text(row.text));
        return c;
    }
    case ControlKind::PictureButton: {
        auto *c = place<QToolButton>(parent, row);
        c->setAutoRaise(true);
        // The icon leaves two pixels on each side: a 32 by 24 button gets a 28 by 20 icon.
        c->setIconSize(QSize(row.rect.w - 4, row.rect.h - 4));
        return c;
    }
    case ControlKind::Edit:
        return place<QLineEdit>(parent, row);
    case ControlKind::PasswordEdit: {
        auto *c = place<QLineEdit>(parent, row);
        c->setEchoMode(QLineEdit::Password);
        return c;
    }
    case ControlKind::TextBox:
        return place<QPlainTextEdit>(parent, row);
    case ControlKind::Combo:
        return combo(parent, row, true);
    case ControlKind::ListCombo:
        return combo(parent, row, false);
    case ControlKind::Group: {
        auto *c = place<QGroupBox>(parent, row);
        c->setTitle(text(row.text));
        return c;
    }
    case ControlKind::Radio: {
        auto *c = place<QRadioButton>(parent, row);
        c->setText(text(row.text));
        return c;
    }
    case ControlKind::Check: {
        auto *c = place<QCheckBox>(parent, row);
        c->setText(text(row.text));
        return c;
    }
    case ControlKind::Date: {
        auto *c = place<QDateEdit>(parent, row);
        c->setDisplayFormat(u"yyyy-MM-dd"_s);
        c->setCalendarPopup(true);
        // Starts on today's date, shown as year-month-day, with a calendar popup.
        c->setDate(QDate::currentDate());
        return c;
    }
    case ControlKind::Board:
        return place<Canvas>(parent, row);
    case ControlKind::Frame:
        return place<QFrame>(parent, row);
    case ControlKind::Panel: {
        auto *c = place<QFrame>(parent, row);
        c->setFrameShape(QFrame::StyledPanel);
        return c;
    }
    case ControlKind::List:
        return place<QListWidget>(parent, row);
    case ControlKind::Tree:
        return place<QTreeView>(parent, row);
    case ControlKind::TreeList:
        // A tree list gets the same view as a tree; only the row kind tells them apart.
        return place<QTreeView>(parent, row);
    case ControlKind::Browser:
        return place<ResourceBrowser>(parent, row);
    case ControlKind::Component: {
        // A component without a window of its own (file dialog, printer, drop target).
        auto *o = new QObject(parent);
        // The name puts the object in the built map, but parentOf refuses it as a parent because
        // it is not a widget.
        o->setObjectName(text(row.name));
        return o;
    }
    case ControlKind::Menu:
        return menu(parent, row);
    }
    // Reached only for a kind the switch does not list.
    return nullptr;
}

void setReadOnly(QObject *c)
{
    // Only line edits, plain text edits and date edits change; any other control is left as it is.
    if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setReadOnly(true);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(c))
        t->setReadOnly(true);
    else if (auto *d = qobject_cast<QDateEdit *>(c))
        d->setReadOnly(true);
}

// Applies what the row says beyond kind, name, place and caption.
void finish(const ControlRow &row, QObject *control)
{
    // Read-only comes first, then the row's callback, then hiding, so a callback that shows the
    // widget does not undo the Hidden flag. A component made as a plain QObject gets neither the
    // callback nor hiding.
    if (row.flags.testFlag(ControlFlag::ReadOnly))
        setReadOnly(control);
    auto *widget = qobject_cast<QWidget *>(control);
    if (row.finish && widget)
        row.finish(widget);
    if (row.flags.testFlag(ControlFlag::Hidden) && widget)
        widget->hide();
}

QString describe(const ControlRow &row, qsizetype index)
{
    // An unnamed row is reported by its table index, as "row 7".
    return row.name ? text(row.name) : u"row %1"_s.arg(index);
}

// The widget the row's control goes into, or nullptr with *error set.
QWidget *parentOf(QWidget *window, const ControlRow &row, const QHash<QString, QObject *> &built, QString *error)
{
    // No parent name means the window itself, which cannot hold a page. A named parent must be an
    // earlier row and a widget. A non-page row with a negative page index goes straight into it;
    // otherwise the parent must be a TabControl, a page row must give no page index because
    // addPage appends it, and any other row goes onto tabs->page(n), an error if that page is
    // missing.
    const bool isPage = row.kind == ControlKind::Page;
    if (!row.parent.name) {
        if (isPage)
            *error = u"a page needs a tab control as its parent"_s;
        return isPage ? nullptr : window;
    }
    const QString name = text(row.parent.name);
    QObject *holder = built.value(name);
    if (!holder) {
        *error = u"parent %1 is not an earlier row"_s.arg(name);
        return nullptr;
    }
    auto *parent = qobject_cast<QWidget *>(holder);
    if (!parent) {
        *error = u"parent %1 cannot hold controls"_s.arg(name);
        return nullptr;
    }
    if (!isPage && row.parent.page < 0)
        return parent;
    auto *tabs = qobject_cast<TabControl *>(parent);
    if (!tabs || (isPage && row.parent.page >= 0)) {
        *error = u"parent %1 has no pages"_s.arg(name);
        return nullptr;
    }
    if (isPage)
        return tabs;
    QWidget *page = tabs->page(row.parent.page);
    if (!page)
        *error = u"%1 has no page %2"_s.arg(name).arg(row.parent.page);
    return page;
}

} // namespace

void buildMainWindowControls(QWidget *window)
{
    // A bad table stops the process at start-up through qFatal, before the window is used.
    if (const QString error = buildControls(window, mainWindowControlTable()); !error.isEmpty())
        qFatal("Control table: %s", qUtf8Printable(error));
}

QString buildControls(QWidget *window, std::span<const ControlRow> rows)
{
    // Maps each named row to its object; an unnamed row is built but can never be a parent.
    QHash<QString, QObject *> built;
    // A control is finished only after the page rows that follow it, so that a
    // tab control's finishing step (its style sheet above all) reaches its pages.
    const ControlRow *unfinishedRow = nullptr;
    QObject *unfinished = nullptr;
    // A disabled parent passes its state to every control later created on
    // it, so disabling waits until all controls exist.
    QList<std::pair<QWidget *, int>> toDisable;

    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        const ControlRow &row = rows[i];
        const bool isPage = row.kind == ControlKind::Page;
        QString error;
        QWidget *parent = parentOf(window, row, built, &error);
        // A failure returns at once: earlier rows' controls stay created, the pending row stays
        // unfinished and nothing is disabled.
        if (!parent)
            return describe(row, i) + u": "_s + error;
        // Checked before anything is created for the row, so the earlier control keeps the name in
        // the map.
        if (row.name && built.contains(text(row.name)))
            return describe(row, i) + u": the name is used by an earlier row"_s;

        // Pages are finished as soon as they exist; any other row first finishes the pending one.
        // For Tabs T, Page A, Page B, Label L: T waits, A and B are finished at once, then L's
        // arrival finishes T and L becomes pending.
        if (!isPage && unfinishedRow)
            finish(*std::exchange(unfinishedRow, nullptr), unfinished);
        QObject *control = create(parent, row);
        if (isPage)
            finish(row, control);
        else
            std::tie(unfinishedRow, unfinished) = std::pair(&row, control);

        if (row.flags.testFlag(ControlFlag::Disabled)) {
            // A page is disabled through its tab control, which greys its header too.
            if (isPage)
                toDisable.append({parent, static_cast<TabControl *>(parent)->count() - 1});
            else if (auto *widget = qobject_cast<QWidget *>(control))
                toDisable.append({widget, -1});
        }
        // Stored after creation, so only later rows can name it as their parent.
        if (row.name)
            built.insert(text(row.name), control);
    }
    // The last non-page row has no row after it, so it is finished here.
    if (unfinishedRow)
        finish(*unfinishedRow, unfinished);

    for (const auto &[widget, page] : toDisable) {
        if (page >= 0)
            static_cast<TabControl *>(widget)->setPageEnabled(page, false);
        else
            widget->setEnabled(false);
    }
    // An empty string tells the caller every row was built.
    return {};
}
