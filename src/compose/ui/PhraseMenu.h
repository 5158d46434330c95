#pragma once

#include <QObject>

class OrganPanel;
class QMenu;
class QPlainTextEdit;
class ReportTemplatesController;

// "插入常用语" in the report boxes' menu: the phrases meant for the box the
// menu opened on, those of the ticked organs first, then "通用", then the
// other organs' phrases by organ. The one chosen goes in at the box's cursor.
class PhraseMenu final : public QObject {
    Q_OBJECT
public:
    PhraseMenu(QMenu *menu, const ReportTemplatesController *templates, const OrganPanel *organs,
               QObject *parent = nullptr);

    // Fills the menu for `box`, before it opens.
    void prepare(QPlainTextEdit *box);

private:
    void insert(const QString &text);

    QMenu *m_menu;
    const ReportTemplatesController *m_templates;
    const OrganPanel *m_organs;
    QPlainTextEdit *m_box = nullptr;
};
