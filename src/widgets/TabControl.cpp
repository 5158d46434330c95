/*
 * Keeps a tab bar and a stacked widget as siblings in one widget: the stack fills the whole
 * rectangle and the bar lies on top of it at its preferred size in the top-left corner. Choosing a
 * tab switches the stack's page and forwards the index as currentChanged; enabling a page sets
 * both its header and its page widget. The control itself paints only the panel frame under the
 * headers.
 */
#include "TabControl.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabControl::TabControl(QWidget *parent) : QWidget(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(false);
    // The stack covers the bar's corner, so the bar must stay above it; it is raised again after
    // every page switch and added page.
    m_stack->lower();
    m_bar->raise();
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        m_bar->raise();
        emit currentChanged(index);
    });
}

QWidget *TabControl::addPage(const QString &title)
{
    // The page has no parent until addWidget makes the stack its owner; stack and bar indexes stay
    // equal because both grow together.
    auto *page = new QWidget;
    m_stack->addWidget(page);
    m_bar->addTab(title);
    m_bar->raise();
    layoutBar();
    return page;
}

int TabControl::count() const
{
    return m_bar->count();
}

QWidget *TabControl::page(int index) const
{
    return m_stack->widget(index);
}

int TabControl::currentIndex() const
{
    return m_bar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

bool TabControl::isPageEnabled(int index) const
{
    return m_bar->isTabEnabled(index);
}

void TabControl::setPageEnabled(int index, bool enabled)
{
    m_bar->setTabEnabled(index, enabled);
    // Disabling the page widget greys its child controls with it without clearing their own
    // enabled flags.
    if (QWidget *p = page(index))
        p->setEnabled(enabled);
}

void TabControl::setHeadersVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void TabControl::resizeEvent(QResizeEvent *)
{
    m_stack->setGeometry(rect());
    layoutBar();
}

void TabControl::layoutBar()
{
    const QSize hint = m_bar->sizeHint();
    // The bar never grows wider than the control, e.g. a 500-pixel hint in a 300-pixel control
    // gives a 300-pixel bar.
    m_bar->setGeometry(0, 0, qMin(width(), hint.width()), hint.height());
}

void TabControl::paintEvent(QPaintEvent *)
{
    if (!m_bar->isVisible())
        return;
    // The panel frame below the headers.
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts on the last row of the header strip, so the bar's bottom row and the
    // frame's top edge overlap.
    frame.rect = rect().adjusted(0, m_bar->sizeHint().height() - 1, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_bar->sizeHint();
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
}
