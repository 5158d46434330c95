/*
 * Modal dialog that pairs a device combo box with one slider per picture control. Sliders send
 * each new value through setControl as soon as they move. The device choice is read after exec()
 * through selectedPath(), which maps the combo index back into m_deviceList.
 */
#include "VideoSourceDialog.h"

#include "OkCancelButtons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VideoSourceDialog::VideoSourceDialog(const QList<VideoDevice> &devices, const QString &currentPath,
                                     const QList<VideoSource::Control> &controls,
                                     std::function<void(const QString &, int)> setControl, const QString &note,
                                     QWidget *parent)
    : QDialog(parent), m_deviceList(devices), m_devices(new QComboBox(this))
{
    setObjectName(u"视频设备对话框"_s);
    setWindowTitle(u"视频设备"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(note, this);
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    auto *form = new QFormLayout;
    m_devices->setObjectName(u"视频设备组合框"_s);
    for (const VideoDevice &d : devices)
        m_devices->addItem(u"%1（%2）"_s.arg(d.name, d.path));
    // Falls back to the first device when no path matches; with duplicate paths the last match
    // wins.
    int current = 0;
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].path == currentPath)
            current = i;
    m_devices->setCurrentIndex(devices.isEmpty() ? -1 : current);
    m_devices->setEnabled(!devices.isEmpty());
    // The cast gives both branches of the conditional the same pointer type.
    form->addRow(u"视频设备"_s,
                 devices.isEmpty() ? static_cast<QWidget *>(new QLabel(u"没有找到视频设备"_s, this)) : m_devices);
    // The unused combo box is still a child of the dialog, so it is hidden rather than left to
    // show outside the layout.
    if (devices.isEmpty())
        m_devices->hide();
    for (const VideoSource::Control &c : controls) {
        auto *slider = new QSlider(Qt::Horizontal, this);
        // The object name is what lets controlSlider() find this slider later; with two controls
        // of the same name only one of them is found.
        slider->setObjectName(c.name);
        slider->setRange(c.minimum, c.maximum);
        // The value is set before the connect below, so filling in the current value does not send
        // it back through setControl.
        slider->setValue(c.value);
        const QString name = c.name;
        connect(slider, &QSlider::valueChanged, this, [setControl, name](int v) { setControl(name, v); });
        form->addRow(c.name, slider);
    }
    if (controls.isEmpty())
        form->addRow(QString(), new QLabel(u"此视频源没有可调节的图像参数"_s, this));
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this));
    resize(420, 200);
}

QString VideoSourceDialog::selectedPath() const
{
    const int i = m_devices->currentIndex();
    return i >= 0 && i < m_deviceList.size() ? m_deviceList[i].path : QString();
}

QSlider *VideoSourceDialog::controlSlider(const QString &name) const
{
    return findChild<QSlider *>(name);
}
