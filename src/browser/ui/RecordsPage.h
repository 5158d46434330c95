#pragma once

#include "FindControl.h"
#include "PageContext.h"

#include <QObject>
#include <QPoint>

class QMenu;
class QModelIndex;
class QTreeView;
class RecordTreeModel;
struct StartupSettings;

// The records page: the record tree `树型框1`, the record view
// `诊断分组框1` that shows one node, and, as they arrive, search,
// statistics, deletion and export. Only a mouse click on a node shows it:
// walking the tree with the arrow keys leaves the view alone.
class RecordsPage final : public QObject {
    Q_OBJECT
public:
    explicit RecordsPage(const PageContext &context, QObject *parent = nullptr);

    RecordTreeModel *tree() const { return m_tree; }
    // The department list of the export.
    void applyStartupSettings(const StartupSettings &settings);

    // Makes "超声库" current and its record with this 项目索引 the current
    // record, through the field's index; false (on the first record) when
    // there is none.
    bool GoToNode(int index);
    // Shows the node in the record view: an examination with all its fields,
    // a folder as an empty view.
    void ShowRecordNode(int index);
    // The record number of the examination last shown; 0 before any.
    int ShownRecordNumber() const { return m_shownRecordNumber; }
    // Deletion took the nodes first..last out of the table: an examination
    // among them no longer shows, nor stays ready for printing, and the
    // number of one after them moves up with it.
    void forgetDeleted(int first, int last);
    // Selects the node the way the program does, which shows nothing.
    void selectNode(int index);
    int selectedNode() const;

    // Where the context menu opens for a right click at `mouse`, when the
    // tree's top edge is at screen y `treeTop`: under the 30-pixel row band.
    static QPoint menuPosition(QPoint mouse, int treeTop);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onCurrentChanged(const QModelIndex &current);
    void onPressed(const QModelIndex &index);
    void onExpanded(const QModelIndex &index);
    void onCollapsed(const QModelIndex &index);
    void onRightClick(QPoint globalPos);
    // Stores the folder's expanded state and its matching icons.
    void storeExpanded(int node, bool expanded);
    void showExamination();
    void showEmpty();
    // The view as at the start: nothing shown and nothing to print.
    void showNothing();
    void showUnreadable();
    void placeAddressLine(int code);
    template <typename T> T *control(const QString &name) const { return findControl<T>(m_s.window, name); }

    PageContext m_s;
    RecordTreeModel *m_tree;
    QTreeView *m_view;
    QWidget *m_viewport;
    QMenu *m_menu;
    int m_shownRecordNumber = 0;
    bool m_leftPress = false; // a left press on a node is being handled
};
