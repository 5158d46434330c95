#pragma once

#include "PageContext.h"

#include <QObject>
#include <QPlainTextEdit>

class QLabel;
class QMenu;

// The conveniences the three report text boxes share: double-clicking a
// box's caption empties the box, and the right mouse button on a box offers
// the menu of phrases and input font sizes. In the findings and impression
// boxes Tab and Shift+Tab move to the next and previous measurement blank,
// and leave the box where there is none.
class ReportBoxes final : public QObject {
    Q_OBJECT
public:
    explicit ReportBoxes(const PageContext &context, QObject *parent = nullptr);

    // The box whose menu is open or was opened last; null before the first.
    QPlainTextEdit *menuBox() const { return m_menuBox; }

    // Points of the findings, impression and remarks boxes.
    void applyFontSize(int points);
    // A size chosen from the menu or the settings page: kept, stored and shown
    // in the settings page's list. False when the store refused (the user has
    // been told).
    bool chooseFontSize(int points);

signals:
    // The menu is about to open on `box`.
    void menuOpening(QPlainTextEdit *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tab in a box with blanks; false when the key should leave the box.
    bool moveToBlank(QPlainTextEdit *box, bool forward);

    PageContext m_context;
    QList<QLabel *> m_captions;
    QList<QPlainTextEdit *> m_boxes; // in the order of m_captions
    // The boxes' viewports, which receive their mouse events; kept, not asked
    // for, as filters still see events while the window takes its boxes down.
    QList<QObject *> m_viewports;
    QMenu *m_fontMenu;
    QPlainTextEdit *m_menuBox = nullptr;
};
