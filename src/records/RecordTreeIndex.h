#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class RecordEngine;

// The record tree held in memory: one node per record, in table order, so a
// node's index is its record number - 1 and its 项目索引. Only the four tree
// fields are kept; everything else is read from the database when shown.
class RecordTreeIndex {
public:
    struct Node {
        int parent = -1; // index of the parent node in the tree, -1 at the top
        int row = 0;     // position among the parent's children
        int icon = 0;
        int selectedIcon = 0;
    };

    int size() const { return int(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }
    const Node &node(int index) const { return m_nodes[size_t(index)]; }
    // The node's caption. Captions are kept together as UTF-8 and made into
    // strings only when asked for: a million of them as strings would cost
    // a heap block each.
    QString text(int index) const;
    const std::vector<int> &children(int parent) const; // parent -1: top level
    int childCount(int parent) const { return int(children(parent).size()); }

    // Appends a node as the last child of `parent` (-1: top level); returns its index.
    int append(int parent, const QString &text, int icon, int selectedIcon);
    int appendUtf8(int parent, QByteArrayView text, int icon, int selectedIcon);
    void setIcons(int index, int icon, int selectedIcon);
    // Removes the contiguous run first..last (a whole subtree in table order)
    // and shifts the indexes after it, as deleting the records does.
    void removeRun(int first, int last);
    void clear();
    void reserve(int n);

private:
    std::vector<Node> m_nodes;
    std::vector<quint32> m_textEnd; // per node: where its caption ends in m_text
    QByteArray m_text;
    std::vector<std::vector<int>> m_children; // per node
    std::vector<int> m_topLevel;
};

// Builds the tree from the current database: for each record in table order,
// its parent is the latest preceding record whose 项目索引 equals its 父项索引
// within the current year's run. A record whose parent is not found there is
// placed at the top level, so every record stays visible.
RecordTreeIndex BuildRecordTree(RecordEngine &engine);
