#pragma once

#include <QCheckBox>

// An organ box of the quick-selection panel: a check box that also reports
// a right click, which opens the organ's disease list.
class OrganCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

signals:
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
