#pragma once

#include <QImage>
#include <QWidget>

// A drawing surface that holds a picture of its own size. Hidden canvases are
// never shown; they keep pictures at device resolution for grabbing, filing
// and printing. A visible canvas paints its picture scaled to its rectangle.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    // Resizes the canvas and its picture; the picture is cleared to white.
    void setCanvasSize(int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
