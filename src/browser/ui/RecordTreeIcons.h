#pragma once

#include <QIcon>
#include <QPixmap>

#include <array>

// The eight 30 x 30 pictures of the record tree, in the order of its image
// list: male examination, male selected, female examination, female selected,
// closed folder, closed folder selected, open folder, open folder selected.
// Drawn here rather than loaded, so they stay sharp and need no files.
class RecordTreeIcons {
public:
    static constexpr int Size = 30;
    static constexpr int Count = 8;

    RecordTreeIcons();
    const QPixmap &pixmap(int code) const;
    // The node's icon, with its selected picture for the selected state.
    QIcon icon(int code, int selectedCode) const;

private:
    std::array<QPixmap, Count> m_pixmaps;
    mutable std::array<std::array<QIcon, Count>, Count> m_icons;
};
