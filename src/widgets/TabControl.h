#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

// A tab control whose pages cover the whole control, tab headers included, so
// that controls on a page are placed in the control's own coordinates (the
// header strip sits on top of the page's first rows). Pages can be disabled:
// a disabled page's header is greyed and cannot be selected.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);

    QWidget *addPage(const QString &title);
    int count() const;
    QWidget *page(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    bool isPageEnabled(int index) const;
    void setPageEnabled(int index, bool enabled);
    void setHeadersVisible(bool visible);

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutBar();

    QTabBar *m_bar;
    QStackedWidget *m_stack;
};
