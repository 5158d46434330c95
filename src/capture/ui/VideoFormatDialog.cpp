/*
 * Modal picker that lists the given modes in their given order, so a list row maps back into
 * m_modes by index and selectedMode() can return the highlighted mode once exec() returns.
 */
#include "VideoFormatDialog.h"

#include "OkCancelButtons.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VideoFormatDialog::VideoFormatDialog(const QList<VideoMode> &modes, const VideoMode &current, const QString &note,
                                     QWidget *parent)
    : QDialog(parent), m_modes(modes), m_list(new QListWidget(this))
{
    setObjectName(u"视频格式对话框"_s);
    setWindowTitle(u"视频格式"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(note.isEmpty() ? u"选择视频设备的图像尺寸、像素格式和帧率："_s : note, this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    m_list->setObjectName(u"视频格式列表框"_s);
    for (const VideoMode &mode : modes)
        m_list->addItem(mode.displayText());
    // indexOf gives -1 when current is not among the offered modes, which leaves no row selected,
    // so selectedMode() then returns VideoMode().
    m_list->setCurrentRow(int(modes.indexOf(current)));
    m_list->setVisible(!modes.isEmpty());
    layout->addWidget(m_list);
    // Double-clicking a row accepts the dialog with that row current.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(okCancelButtons(this));
    resize(360, 300);
}

VideoMode VideoFormatDialog::selectedMode() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_modes.size() ? m_modes[row] : VideoMode();
}
