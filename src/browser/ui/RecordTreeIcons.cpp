/*
 * Paints the eight record tree pictures once, in the constructor, onto transparent 30-pixel
 * pixmaps, and hands them out either as pixmaps or as icons pairing a normal picture with a
 * selected one. The code chooses the picture: odd codes are selected, 0 to 3 are persons (2 and 3
 * female) and 4 to 7 folders (6 and 7 open). Icons are built on first use and cached for each pair
 * of codes.
 */
#include "RecordTreeIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawPerson(QPainter &p, bool female, bool selected)
{
    const QColor body = female ? QColor(0xd9, 0x4f, 0x86) : QColor(0x2f, 0x6d, 0xc4);
    // A selected person gets a rounded square drawn first, behind the figure.
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd8, 0x4d));
        p.drawRoundedRect(QRectF(1, 1, 28, 28), 5, 5);
    }
    // The outline is a darker shade of the body colour, so each figure keeps a matching edge.
    p.setPen(QPen(body.darker(140), 1.2));
    p.setBrush(QColor(0xf6, 0xd2, 0xb0));
    p.drawEllipse(QPointF(15, 8.5), 5, 5.5); // head
    p.setBrush(body);
    QPainterPath torso;
    if (female) {
        // A dress widening to the hem.
        torso.moveTo(11, 14.5);
        torso.lineTo(19, 14.5);
        torso.lineTo(24, 27);
        torso.lineTo(6, 27);
        torso.closeSubpath();
    } else {
        // Square shoulders and trousers.
        torso.addRoundedRect(QRectF(8, 14.5, 14, 8.5), 3, 3);
        torso.addRect(QRectF(10, 22, 4, 6));
        torso.addRect(QRectF(16, 22, 4, 6));
    }
    // simplified() merges the male torso's overlapping rectangles into one outline, so no edges
    // are stroked inside the body.
    p.drawPath(torso.simplified());
    if (female) {
        p.setPen(QPen(QColor(0x5a, 0x32, 0x1e), 2));
        p.setBrush(Qt::NoBrush);
        // Qt's arc angles are in sixteenths of a degree: the hair is a 140-degree arc from 20
        // degrees, over the top of the head.
        p.drawArc(QRectF(9.5, 2.5, 11, 11), 20 * 16, 140 * 16); // hair
    }
}

void drawFolder(QPainter &p, bool open, bool selected)
{
    const QColor back = selected ? QColor(0xe0, 0x9a, 0x12) : QColor(0xe8, 0xb3, 0x3a);
    const QColor front = selected ? QColor(0xf5, 0xbf, 0x30) : QColor(0xfb, 0xd8, 0x6a);
    const QPen edge(QColor(0x9a, 0x6a, 0x10), 1.2);
    p.setPen(edge);
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(2, 8);
    tab.lineTo(2, 5);
    tab.lineTo(11, 5);
    tab.lineTo(13, 8);
    tab.lineTo(28, 8);
    tab.lineTo(28, 25);
    tab.lineTo(2, 25);
    tab.closeSubpath();
    p.drawPath(tab);
    // The sheet is drawn before the lid, so the lid covers its lower part.
    if (open) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 10, 19, 10)); // a sheet inside
        p.setBrush(front);
        QPainterPath lid;
        lid.moveTo(6, 13);
        lid.lineTo(29, 13);
        lid.lineTo(25, 25);
        lid.lineTo(2, 25);
        lid.closeSubpath();
        p.drawPath(lid);
    } else {
        p.setBrush(front);
        p.drawRect(QRectF(2, 11, 26, 14));
    }
    // A selected folder gets darker fills and a frame around the whole picture.
    if (selected) {
        p.setPen(QPen(QColor(0x1d, 0x4f, 0x7a), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.8, 0.8, 28.4, 28.4), 4, 4);
    }
}

} // namespace

RecordTreeIcons::RecordTreeIcons()
{
    for (int code = 0; code < Count; ++code) {
        QPixmap pm(Size, Size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A worked code: 5 is odd, so selected, and it is at least 4 and below 6, so a closed
        // folder.
        const bool selected = code % 2 == 1;
        if (code < 4)
            drawPerson(p, code >= 2, selected);
        else
            drawFolder(p, code >= 6, selected);
        // The painter is ended before the pixmap is stored, so all the painting is in the copy
        // kept.
        p.end();
        m_pixmaps[size_t(code)] = pm;
    }
}

const QPixmap &RecordTreeIcons::pixmap(int code) const
{
    // A code out of range gives picture 0 instead of reading past the array.
    return m_pixmaps[size_t(code >= 0 && code < Count ? code : 0)];
}

QIcon RecordTreeIcons::icon(int code, int selectedCode) const
{
    // An unknown code gives a null icon; an unknown selected code falls back to the node's own
    // picture.
    if (code < 0 || code >= Count)
        return {};
    if (selectedCode < 0 || selectedCode >= Count)
        selectedCode = code;
    // The cache is mutable so this const method can fill it; each pair of codes builds its icon
    // once.
    QIcon &cached = m_icons[size_t(code)][size_t(selectedCode)];
    if (cached.isNull()) {
        cached.addPixmap(pixmap(code), QIcon::Normal);
        cached.addPixmap(pixmap(selectedCode), QIcon::Selected);
    }
    return cached;
}
