/*
 * Saves pictures on a pool limited to one thread, so writes run in queue order. Each result is
 * reported on this object's thread through a queued call.
 */
#include "PictureWriter.h"

#include <QMetaObject>

PictureWriter::PictureWriter(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

PictureWriter::~PictureWriter()
{
    // Waiting here keeps queued tasks, which capture this, from running after the object is gone.
    m_pool.waitForDone();
}

void PictureWriter::write(const QImage &picture, const QString &path)
{
    m_pool.start([this, picture, path] {
        const bool ok = picture.save(path, "BMP");
        QMetaObject::invokeMethod(
            this, [this, path, ok] { emit written(path, ok); }, Qt::QueuedConnection);
    });
}

void PictureWriter::waitForDone()
{
    m_pool.waitForDone();
}
