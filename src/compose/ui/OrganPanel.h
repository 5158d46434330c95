#pragma once

#include "ReportWording.h"
#include "SelectionState.h"

#include <QList>
#include <QObject>

class OrganCheckBox;
class QFrame;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class TabControl;

// The quick-selection panel of the diagnosis page: the organ boxes, the
// disease list that a right click opens, and the buttons that clear the
// selection and compose the report texts. It keeps the selection of the
// examination in hand and redraws the controls from it after each event.
class OrganPanel final : public QObject {
    Q_OBJECT
public:
    // Creates the organ boxes on the pages of `高级选择夹2` and takes over
    // the panel's controls, all found under `window` by name.
    explicit OrganPanel(QWidget *window);

    const SelectionState &selection() const { return m_state; }
    const ReportWording &wording() const { return m_wording; }

    // The department's own findings and normal sentences from now on. Own
    // findings ticked for the examination in hand stay ticked where they are
    // still listed (by name, or in place when only their texts changed).
    void setWording(const ReportWording &wording);

    // "清空选择"; also run when a new examination starts.
    void ResetOrganSelection();
    // "快速描述": appends the composed findings to `超声所见编辑框`.
    void ComposeFindings();
    // "快速结论": appends the composed impression to `超声提示编辑框`.
    void ComposeImpression();
    // "快速备注": replaces the text of `备注编辑框` with the fitting remark.
    void QuickRemark();

private:
    void createOrganBoxes();
    void onRightClick(int organ);
    void onLeftClick(int organ, bool nowTicked);
    void onEntryChanged(QListWidgetItem *item);
    void onConfirm();
    void onClearEntries();
    void onTurnPage(int page);
    // Mirrors the selection state into the controls.
    void refresh();
    void fillList();

    SelectionState m_state;
    ReportWording m_wording;
    QGroupBox *m_quickGroup;
    TabControl *m_organTabs;
    QFrame *m_panel;
    QListWidget *m_list;
    QPlainTextEdit *m_findingsBox;
    QPlainTextEdit *m_impressionBox;
    QPlainTextEdit *m_remarksBox;
    QList<OrganCheckBox *> m_boxes; // by organ number - 1
    int m_listedOrgan = 0;          // the organ whose entries the list holds
};
