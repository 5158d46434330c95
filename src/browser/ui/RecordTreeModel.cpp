/*
 * Shows a RecordTreeIndex as a one-column Qt item model. Each node is an int of the index; a model
 * index carries its row and, as internal id, a number naming its parent node, 0 for the top level.
 * Ids are handed out from 1 when first needed and kept in two hashes, node to id and id to node,
 * which must stay in step: replaceTree renumbers them all, appendNode gives the parent one, and
 * removeSubtree shifts them when node numbers close up. nodeOf finds a node from its parent's
 * children list and its row.
 */
#include "RecordTreeModel.h"

RecordTreeModel::RecordTreeModel(QObject *parent) : QAbstractItemModel(parent)
{}

void RecordTreeModel::replaceTree(RecordTreeIndex tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    // Ids are given at once only to nodes with children, since only parents are named by indexes.
    rebuildIds();
    endResetModel();
}

void RecordTreeModel::clearTree()
{
    replaceTree({});
}

void RecordTreeModel::rebuildIds()
{
    m_nodeOfId.clear();
    m_idOfNode.clear();
    m_nextId = 1;
    for (int i = 0; i < m_tree.size(); ++i) {
        if (m_tree.childCount(i) > 0)
            idOf(i);
    }
}

quintptr RecordTreeModel::idOf(int node)
{
    if (node < 0)
        return 0;
    // A node keeps its id while it lives, so indexes made earlier still name the same parent.
    if (const auto it = m_idOfNode.constFind(node); it != m_idOfNode.cend())
        return it.value();
    const quintptr id = m_nextId++;
    m_idOfNode.insert(node, id);
    m_nodeOfId.insert(id, node);
    return id;
}

int RecordTreeModel::nodeOfId(quintptr id) const
{
    // Id 0 is the top level (-1); an id not in the hash gives -2, which nodeOf rejects as a stale
    // index.
    return id == 0 ? -1 : m_nodeOfId.value(id, -2);
}

QModelIndex RecordTreeModel::indexOfNode(int node) const
{
    if (node < 0 || node >= m_tree.size())
        return {};
    const auto &n = m_tree.node(node);
    // A top-level node's index carries 0; any other carries its parent's id, which the parent got
    // when it was given children.
    return createIndex(n.row, 0, n.parent < 0 ? quintptr(0) : m_idOfNode.value(n.parent));
}

int RecordTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int parent = nodeOfId(index.internalId());
    // An id left from a reset or a removal names no parent, and the index is treated as invalid.
    if (parent < -1)
        return -1;
    const auto &siblings = m_tree.children(parent);
    return index.row() >= 0 && index.row() < int(siblings.size()) ? siblings[size_t(index.row())] : -1;
}

int RecordTreeModel::appendNode(int parentNode, const QString &text, int icon, int selectedIcon)
{
    // A parent beyond the tree falls back to the top level.
    if (parentNode >= m_tree.size())
        parentNode = -1;
    const int row = m_tree.childCount(parentNode);
    // The parent gets its id before the row exists, so index() can name it as the new row's
    // parent.
    if (parentNode >= 0)
        idOf(parentNode);
    // The new node takes the row after the parent's present children.
    beginInsertRows(indexOfNode(parentNode), row, row);
    const int node = m_tree.append(parentNode, text, icon, selectedIcon);
    endInsertRows();
    return node;
}

void RecordTreeModel::setNodeIcons(int node, int icon, int selectedIcon)
{
    if (node < 0 || node >= m_tree.size())
        return;
    m_tree.setIcons(node, icon, selectedIcon);
    const QModelIndex i = indexOfNode(node);
    // Only the roles that depend on the icon codes are announced as changed.
    emit dataChanged(i, i, {Qt::DecorationRole, IconRole, SelectedIconRole});
}

void RecordTreeModel::removeSubtree(int node, int lastNode)
{
    // The subtree is the run of node numbers from node to lastNode; only node's own row is
    // announced as removed, its descendants go with it.
    if (node < 0 || node >= m_tree.size() || lastNode < node || lastNode >= m_tree.size())
        return;
    const auto &n = m_tree.node(node);
    beginRemoveRows(indexOfNode(n.parent), n.row, n.row);
    // Ids follow their nodes to the new numbers; ids of removed nodes go.
    const int count = lastNode - node + 1;
    QHash<int, quintptr> moved;
    for (auto it = m_idOfNode.cbegin(); it != m_idOfNode.cend(); ++it) {
        if (it.key() >= node && it.key() <= lastNode)
            m_nodeOfId.remove(it.value());
        else
            moved.insert(it.key() > lastNode ? it.key() - count : it.key(), it.value());
    }
    m_idOfNode = moved;
    // Each kept id is pointed at its node's new number, overwriting its old entry.
    for (auto it = m_idOfNode.cbegin(); it != m_idOfNode.cend(); ++it)
        m_nodeOfId.insert(it.value(), it.key());
    // The tree removes the run between the begin and end calls, as the view requires.
    m_tree.removeRun(node, lastNode);
    endRemoveRows();
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists.
    if (column != 0 || row < 0)
        return {};
    const int parentNode = parent.isValid() ? nodeOf(parent) : -1;
    if (parent.isValid() && parentNode < 0)
        return {};
    if (row >= m_tree.childCount(parentNode))
        return {};
    // The new index's internal id is its parent's id, 0 at the top level.
    const quintptr id = parentNode < 0 ? 0 : m_idOfNode.value(parentNode);
    return createIndex(row, 0, id);
}

QModelIndex RecordTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int parentNode = nodeOfId(child.internalId());
    // Top-level items carry 0, which maps to -1, so they get an invalid parent.
    return parentNode >= 0 ? indexOfNode(parentNode) : QModelIndex();
}

int RecordTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 items have children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return m_tree.childCount(-1);
    const int node = nodeOf(parent);
    return node >= 0 ? m_tree.childCount(node) : 0;
}

int RecordTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant RecordTreeModel::data(const QModelIndex &index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return {};
    const auto &n = m_tree.node(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_tree.text(node);
    case Qt::DecorationRole:
        // The icon comes from the shared cache, keyed by the node's two icon codes.
        return m_icons.icon(n.icon, n.selectedIcon);
    case NodeIndexRole:
        return node;
    case IconRole:
        return n.icon;
    case SelectedIconRole:
        return n.selectedIcon;
    default:
        return {};
    }
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex &index) const
{
    // Items can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
