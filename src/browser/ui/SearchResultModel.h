#pragma once

#include "RecordTreeIcons.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

class RecordDatabaseSession;
class RecordTreeModel;

// The rows of the search result list `搜索结果超级列表框`: one per found record,
// held as its node index only, so that half a million hits cost a vector of
// integers. A row's texts are read when the view shows it: the name
// (项目名称 for a record that is neither male nor female), the sex, the
// path in the record tree and the running count.
class SearchResultModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { NodeIndexRole = Qt::UserRole + 1 };

    SearchResultModel(RecordDatabaseSession *database, const RecordTreeModel *tree, QObject *parent = nullptr);

    void setNodes(std::vector<int> nodes);
    // Lists more found nodes after those listed.
    void appendNodes(const std::vector<int> &nodes);
    void clear();
    int nodeAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString name;
        int sex = 0;
    };
    const Row &rowOf(int row) const;

    RecordDatabaseSession *m_database;
    const RecordTreeModel *m_tree;
    RecordTreeIcons m_icons;
    std::vector<int> m_nodes;
    // The rows the view asked for lately; a view shows a few dozen at a time.
    mutable QHash<int, Row> m_rows;
};
