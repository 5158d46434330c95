#include "RecordTreeIndex.h"

#include "RecordEngine.h"
#include "RecordSchema.h"

#include <algorithm>

const std::vector<int> &RecordTreeIndex::children(int parent) const
{
    return parent < 0 ? m_topLevel : m_children[size_t(parent)];
}

int RecordTreeIndex::append(int parent, const QString &text, int icon, int selectedIcon)
{
    const int index = size();
    m_children.emplace_back(); // first: it may move the sibling lists
    std::vector<int> &siblings = parent < 0 ? m_topLevel : m_children[size_t(parent)];
    m_nodes.push_back({parent, int(siblings.size()), text, icon, selectedIcon});
    siblings.push_back(index);
    return index;
}

void RecordTreeIndex::setIcons(int index, int icon, int selectedIcon)
{
    m_nodes[size_t(index)].icon = icon;
    m_nodes[size_t(index)].selectedIcon = selectedIcon;
}

void RecordTreeIndex::removeRun(int first, int last)
{
    if (first < 0 || last < first || last >= size())
        return;
    const int n = last - first + 1;
    auto shift = [&](int i) { return i > last ? i - n : i; };
    m_nodes.erase(m_nodes.begin() + first, m_nodes.begin() + last + 1);
    m_children.erase(m_children.begin() + first, m_children.begin() + last + 1);
    auto fixList = [&](std::vector<int> &list) {
        std::erase_if(list, [&](int i) { return i >= first && i <= last; });
        for (size_t r = 0; r < list.size(); ++r) {
            list[r] = shift(list[r]);
            m_nodes[size_t(list[r])].row = int(r);
        }
    };
    for (Node &node : m_nodes)
        node.parent = node.parent >= 0 && node.parent >= first && node.parent <= last ? -1 : shift(node.parent);
    fixList(m_topLevel);
    for (auto &list : m_children)
        fixList(list);
}

void RecordTreeIndex::clear()
{
    m_nodes.clear();
    m_children.clear();
    m_topLevel.clear();
}

void RecordTreeIndex::reserve(int n)
{
    m_nodes.reserve(size_t(n));
    m_children.reserve(size_t(n));
}

RecordTreeIndex BuildRecordTree(RecordEngine &engine)
{
    RecordTreeIndex tree;
    const int count = engine.RecordCount();
    tree.reserve(count);

    // Field numbers once, so the walk does no name lookups.
    const FieldList fields = engine.Fields();
    auto numberOf = [&](const QString &name) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name == name)
                return i + 1;
        }
        return 0;
    };
    const int parentField = numberOf(RecordField::父项索引);
    const int nameField = numberOf(RecordField::项目名称);
    const int iconField = numberOf(RecordField::图片索引);
    const int selectedField = numberOf(RecordField::选中图片索引);
    if (!parentField || !nameField || !iconField || !selectedField)
        return tree;

    std::vector<int> ancestors; // ascending node indexes on the path to the last node
    engine.GoFirst();
    for (int i = 1; i <= count; ++i) {
        engine.GoTo(i);
        const int parentIndex = engine.Read(parentField).toInt();
        int parent = -1;
        if (parentIndex == -1) {
            ancestors.clear();
        } else {
            while (!ancestors.empty() && ancestors.back() > parentIndex)
                ancestors.pop_back();
            if (!ancestors.empty() && ancestors.back() == parentIndex)
                parent = parentIndex;
        }
        const int index = tree.append(parent, engine.Read(nameField).toString(), engine.Read(iconField).toInt(),
                                      engine.Read(selectedField).toInt());
        ancestors.push_back(index);
    }
    engine.GoFirst();
    return tree;
}
