#pragma once

#include "ReportTemplates.h"

#include <QDialog>

#include <functional>

class MessageBoxes;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "报告模板": where doctors keep their phrases by organ, add their own
// findings to an organ's disease list and rewrite an organ's normal
// sentence. Each change is handed to the commit routine at once; the window
// takes it only when the routine kept it.
class ReportTemplateWindow final : public QDialog {
    Q_OBJECT
public:
    // Keeps a changed set of templates; false when it could not (the routine
    // has told the doctor why).
    using Commit = std::function<bool(const ReportTemplates &)>;

    ReportTemplateWindow(MessageBoxes &messages, Commit commit, QWidget *parent = nullptr);

    // Shows `templates` (after a login or an import), keeping the organ shown.
    void setTemplates(const ReportTemplates &templates);
    const ReportTemplates &templates() const { return m_templates; }
    // 0 for "通用", else an organ number.
    void showOrgan(int organ);
    int organ() const { return m_organ; }

signals:
    void importRequested();
    void exportRequested();

private:
    void buildPhrasePage(QWidget *page);
    void buildFindingPage(QWidget *page);
    void buildNormalPage(QWidget *page);
    QPushButton *button(const QString &name, const QString &caption, QWidget *parent,
                        void (ReportTemplateWindow::*handler)());
    void notify(const QString &text);
    bool commit(const ReportTemplates &next);

    void refreshOrgans();
    void refreshPhrases(int select = -1);
    void refreshFindings(int select = -1);
    void refreshNormals(int select = -1);

    // Positions in m_templates.phrases of the organ's phrases, in order.
    QList<int> phraseRows() const;
    void onPhrasePicked();
    void addPhrase();
    void changePhrase();
    void deletePhrase();
    void movePhrase(int step);
    void phraseUp() { movePhrase(-1); }
    void phraseDown() { movePhrase(1); }
    Phrase phraseFromEditors() const;

    void onFindingPicked();
    void addFinding();
    void changeFinding();
    void deleteFinding();
    void moveFinding(int step);
    void findingUp() { moveFinding(-1); }
    void findingDown() { moveFinding(1); }
    OwnFinding findingFromEditors() const;

    void onNormalPicked();
    void saveNormal();
    void restoreNormal();

    MessageBoxes &m_messages;
    Commit m_commit;
    ReportTemplates m_templates;
    int m_organ = ReportTemplates::General;

    QListWidget *m_organs;
    QTabWidget *m_tabs;
    QListWidget *m_phrases;
    QComboBox *m_phraseBox;
    QPlainTextEdit *m_phraseText;
    QListWidget *m_findings;
    QLineEdit *m_findingName;
    QPlainTextEdit *m_findingText;
    QPlainTextEdit *m_findingImpression;
    QLabel *m_findingNote;
    QListWidget *m_normals;
    QPlainTextEdit *m_normalText;
    QLabel *m_normalState;
};
