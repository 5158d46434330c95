/*
 * Keeps the record tree as flat per-node vectors: a Node with parent, row and icons, a child list
 * per node plus a top-level list, and every caption packed into one UTF-8 buffer with each
 * caption's end offset stored. Nodes are only appended at the end or removed as one contiguous
 * run, so offsets and indexes after a removal can be shifted in a single pass. BuildRecordTree
 * fills the tree in one scan of four columns, finding each parent on a stack of ancestor indexes,
 * and empties it if the scan fails.
 */
#include "RecordTreeIndex.h"

#include "FieldCodec.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStore.h"

#include <algorithm>

const std::vector<int> &RecordTreeIndex::children(int parent) const
{
    // Any negative parent reads the top-level list.
    return parent < 0 ? m_topLevel : m_children[size_t(parent)];
}

QString RecordTreeIndex::text(int index) const
{
    // A caption starts where the previous one ends, and node 0 starts at 0. For example, captions
    // "ab" and "xyz" give ends 2 and 5, so index 1 reads bytes 2 to 5.
    const quint32 start = index > 0 ? m_textEnd[size_t(index - 1)] : 0;
    return QString::fromUtf8(m_text.constData() + start, qsizetype(m_textEnd[size_t(index)] - start));
}

int RecordTreeIndex::append(int parent, const QString &text, int icon, int selectedIcon)
{
    return appendUtf8(parent, text.toUtf8(), icon, selectedIcon);
}

int RecordTreeIndex::appendUtf8(int parent, QByteArrayView text, int icon, int selectedIcon)
{
    const int index = size();
    m_children.emplace_back(); // first: it may move the sibling lists
    std::vector<int> &siblings = parent < 0 ? m_topLevel : m_children[size_t(parent)];
    // Row is the sibling list's length before the push, which is the node's position among its
    // siblings.
    m_nodes.push_back({parent, int(siblings.size()), icon, selectedIcon});
    siblings.push_back(index);
    m_text.append(text);
    // End offsets are cumulative, so text() takes its start from the previous node's end and needs
    // no start array.
    m_textEnd.push_back(quint32(m_text.size()));
    return index;
}

void RecordTreeIndex::setIcons(int index, int icon, int selectedIcon)
{
    m_nodes[size_t(index)].icon = icon;
    m_nodes[size_t(index)].selectedIcon = selectedIcon;
}

void RecordTreeIndex::removeRun(int first, int last)
{
    // A reversed run or one outside the tree is ignored.
    if (first < 0 || last < first || last >= size())
        return;
    const int n = last - first + 1;
    // Indexes after the run drop by its length and those before it stay. For example, removing
    // 3..5 (n = 3) turns 7 into 4.
    auto shift = [&](int i) { return i > last ? i - n : i; };
    const quint32 textStart = first > 0 ? m_textEnd[size_t(first - 1)] : 0;
    const quint32 textLength = m_textEnd[size_t(last)] - textStart;
    // The run's captions are cut from the buffer, and every later end offset moves down by their
    // total byte length.
    m_text.remove(qsizetype(textStart), qsizetype(textLength));
    m_textEnd.erase(m_textEnd.begin() + first, m_textEnd.begin() + last + 1);
    for (size_t i = size_t(first); i < m_textEnd.size(); ++i)
        m_textEnd[i] -= textLength;
    m_nodes.erase(m_nodes.begin() + first, m_nodes.begin() + last + 1);
    m_children.erase(m_children.begin() + first, m_children.begin() + last + 1);
    // Drops removed indexes from a sibling list, shifts the rest and rewrites each survivor's row,
    // so rows stay 0..size-1.
    auto fixList = [&](std::vector<int> &list) {
        std::erase_if(list, [&](int i) { return i >= first && i <= last; });
        for (size_t r = 0; r < list.size(); ++r) {
            list[r] = shift(list[r]);
            m_nodes[size_t(list[r])].row = int(r);
        }
    };
    for (Node &node : m_nodes)
        node.parent = node.parent >= 0 && node.parent >= first && node.parent <= last ? -1 : shift(node.parent);
    // This runs after m_nodes is erased, so the shifted indexes address the compacted vector.
    fixList(m_topLevel);
    for (auto &list : m_children)
        fixList(list);
}

void RecordTreeIndex::clear()
{
    m_nodes.clear();
    m_textEnd.clear();
    m_text.clear();
    m_children.clear();
    m_topLevel.clear();
}

void RecordTreeIndex::reserve(int n)
{
    m_nodes.reserve(size_t(n));
    m_textEnd.reserve(size_t(n));
    // Only the per-node vectors are reserved; the caption buffer grows as captions are appended.
    m_children.reserve(size_t(n));
}

RecordTreeIndex BuildRecordTree(RecordEngine &engine)
{
    RecordTreeIndex tree;
    tree.reserve(engine.RecordCount());
    // If no field has the 项目名称 name, nameLength stays 0 and every nonempty caption goes through
    // textWithin.
    int nameLength = 0;
    for (const FieldDef &f : engine.Fields()) {
        if (f.name == RecordField::项目名称)
            nameLength = f.length;
    }
    std::vector<int> ancestors; // ascending node indexes on the path to the last node
    // One pass over the four tree fields, read straight from the columns.
    const bool read = engine.ScanRecords(
        {RecordField::父项索引, RecordField::项目名称, RecordField::图片索引, RecordField::选中图片索引},
        [&](int, const ScanRow &row) {
            const qint64 parentIndex = row.columnInt(1);
            int parent = -1;
            // A parent index of -1 starts a new top-level node and forgets the path. Otherwise
            // deeper ancestors are popped, and since the stack ascends, the parent is found only
            // if it is still on the path. For example, path [0,4,9] with parent index 4 pops 9 and
            // nests under 4; with parent index 6 it pops 9, finds 4 ≠ 6, and the node goes to the
            // top level.
            if (parentIndex == -1) {
                ancestors.clear();
            } else {
                while (!ancestors.empty() && ancestors.back() > parentIndex)
                    ancestors.pop_back();
                if (!ancestors.empty() && ancestors.back() == parentIndex)
                    parent = int(parentIndex);
            }
            // A caption longer than the field holds came from a forged file:
            // cut it as reading the field would.
            const QByteArrayView name = row.columnUtf8(2);
            const int icon = int(row.columnInt(3));
            const int selectedIcon = int(row.columnInt(4));
            // The new node becomes the deepest ancestor, so a following record whose parent index
            // equals it nests under it.
            ancestors.push_back(name.size() <= nameLength
                                    ? tree.appendUtf8(parent, name, icon, selectedIcon)
                                    : tree.append(parent, FieldCodec::textWithin(name, nameLength), icon, selectedIcon));
        });
    // A failed scan leaves no partial tree.
    if (!read)
        tree.clear();
    // The engine is moved to its first record after the scan, whatever the scan's outcome.
    engine.GoFirst();
    return tree;
}
