#pragma once

#include "RecordTreeIcons.h"
#include "RecordTreeIndex.h"
#include "RecordTreeSink.h"

#include <QAbstractItemModel>
#include <QHash>

#include <vector>

// The record tree `树型框1` shows: a model over the in-memory tree index, so
// that 200,000 examinations cost a few vectors rather than as many widget
// items. A node's index (its record's 项目索引) is what callers pass around;
// model indexes carry a stable id of the parent, so they survive deletions
// that renumber the nodes after them.
class RecordTreeModel final : public QAbstractItemModel, public RecordTreeSink {
    Q_OBJECT
public:
    enum Role { NodeIndexRole = Qt::UserRole + 1, IconRole, SelectedIconRole };

    explicit RecordTreeModel(QObject *parent = nullptr);

    void replaceTree(RecordTreeIndex tree) override;
    void clearTree() override;

    const RecordTreeIndex &tree() const { return m_tree; }
    QModelIndex indexOfNode(int node) const;
    int nodeOf(const QModelIndex &index) const; // -1 for an invalid index

    // Appends a node as the last child of `parentNode` (-1: top level).
    int appendNode(int parentNode, const QString &text, int icon, int selectedIcon);
    void setNodeIcons(int node, int icon, int selectedIcon);
    // Removes a node with its subtree (the run node..lastNode in table order).
    void removeSubtree(int node, int lastNode);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    quintptr idOf(int node); // stable id of a parent node, made on first use
    int nodeOfId(quintptr id) const;
    void rebuildIds();

    RecordTreeIndex m_tree;
    RecordTreeIcons m_icons;
    // Only nodes that are parents get an id; node -1 (the root) has id 0.
    QHash<quintptr, int> m_nodeOfId;
    QHash<int, quintptr> m_idOfNode;
    quintptr m_nextId = 1;
};
