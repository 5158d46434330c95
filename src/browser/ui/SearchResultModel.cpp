/*
 * Table model for the search results, holding one node index per row in m_nodes. Name and sex are
 * read lazily from the database through rowOf and cached in m_rows. The path column comes from the
 * record tree model. setNodes replaces the list and drops the cache; appendNodes grows the list as
 * a running search reports.
 */
#include "SearchResultModel.h"

#include "RecordDatabaseSession.h"
#include "RecordSchema.h"
#include "RecordSearch.h"
#include "RecordTreeModel.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

enum ResultColumn { NameColumn, SexColumn, PathColumn, CountColumn, ColumnCount };

// Beyond this many remembered rows the memory starts again.
constexpr int KeptRows = 1024;

// Field numbers are 1-based, the index in fields plus one; 0 means the name was not found.
int fieldNumber(const FieldList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return i + 1;
    }
    return 0;
}

} // namespace

SearchResultModel::SearchResultModel(RecordDatabaseSession *database, const RecordTreeModel *tree, QObject *parent)
    : QAbstractTableModel(parent), m_database(database), m_tree(tree)
{}

void SearchResultModel::setNodes(std::vector<int> nodes)
{
    // The cache is dropped because row numbers now refer to other nodes.
    beginResetModel();
    m_nodes = std::move(nodes);
    m_rows.clear();
    endResetModel();
}

void SearchResultModel::appendNodes(const std::vector<int> &nodes)
{
    if (nodes.empty())
        return;
    // Appending keeps earlier rows at their numbers, so cached rows stay valid. For example, 3
    // nodes added to 10 rows insert rows 10 to 12.
    const int first = int(m_nodes.size());
    beginInsertRows({}, first, first + int(nodes.size()) - 1);
    m_nodes.insert(m_nodes.end(), nodes.begin(), nodes.end());
    endInsertRows();
}

void SearchResultModel::clear()
{
    setNodes({});
}

int SearchResultModel::nodeAt(int row) const
{
    return row >= 0 && row < int(m_nodes.size()) ? m_nodes[size_t(row)] : -1;
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size());
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const SearchResultModel::Row &SearchResultModel::rowOf(int row) const
{
    // m_rows is filled from a const method, so it serves as a cache. Once it holds KeptRows
    // entries it is emptied whole rather than trimmed.
    if (const auto it = m_rows.constFind(row); it != m_rows.constEnd())
        return *it;
    if (m_rows.size() >= KeptRows)
        m_rows.clear();
    Row r;
    m_database->makeCurrent();
    RecordEngine &engine = m_database->engine();
    const FieldList fields = engine.Fields();
    // Rows hold node indexes; record numbers are one higher.
    const int number = m_nodes[size_t(row)] + 1;
    r.sex = engine.ReadAt(number, fieldNumber(fields, RecordField::性别)).toInt();
    // A sex of 1 or 2 marks an examination and takes the patient's name; anything else takes 项目名称.
    const QString &nameField = r.sex == 1 || r.sex == 2 ? RecordField::姓名 : RecordField::项目名称;
    r.name = engine.ReadAt(number, fieldNumber(fields, nameField)).toString();
    return *m_rows.insert(row, r);
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_nodes.size()))
        return {};
    const int row = index.row();
    if (role == NodeIndexRole)
        return m_nodes[size_t(row)];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return rowOf(row).name;
        case SexColumn: {
            const int sex = rowOf(row).sex;
            return sex == 1 ? u"男"_s : sex == 2 ? u"女"_s : QString();
        }
        case PathColumn:
            return RecordSearch::NodePath(m_tree->tree(), m_nodes[size_t(row)]);
        case CountColumn:
            // The count is the 1-based row position, e.g. row 0 shows "1".
            return QString::number(row + 1);
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        const int sex = rowOf(row).sex;
        // The icon follows the cached sex; a row without a sex of 1 or 2 gets the closed folder
        // icon.
        return m_icons.pixmap(sex == 1 ? MaleExamination : sex == 2 ? FemaleExamination : ClosedFolder);
    }
    return {};
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList Headers = {u"姓名"_s, u"性别"_s, u"路径"_s, u"计数"_s};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Headers.size())
        return Headers.at(section);
    return {};
}
