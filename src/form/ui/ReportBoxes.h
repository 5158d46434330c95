#pragma once

#include "PageContext.h"

#include <QObject>

class QLabel;
class QMenu;
class QPlainTextEdit;

// The conveniences the three report text boxes share: double-clicking a
// box's caption empties the box, and the right mouse button on a box offers
// the menu of input font sizes.
class ReportBoxes final : public QObject {
    Q_OBJECT
public:
    explicit ReportBoxes(const PageContext &context, QObject *parent = nullptr);

    // Points of the findings, impression and remarks boxes.
    void applyFontSize(int points);
    // A size chosen from the menu or the settings page: kept, stored and shown
    // in the settings page's list. False when the store refused (the user has
    // been told).
    bool chooseFontSize(int points);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageContext m_context;
    QList<QLabel *> m_captions;
    QList<QPlainTextEdit *> m_boxes; // in the order of m_captions
    // The boxes' viewports, which receive their mouse events; kept, not asked
    // for, as filters still see events while the window takes its boxes down.
    QList<QObject *> m_viewports;
    QMenu *m_fontMenu;
};
