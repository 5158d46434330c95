#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Writes grabbed pictures as bitmap files on a worker thread, one at a time
// and in order, so a large picture never stalls the preview and the later of
// two grabs with the same file name is the one that stays.
class PictureWriter : public QObject {
    Q_OBJECT
public:
    explicit PictureWriter(QObject *parent = nullptr);
    ~PictureWriter() override;

    void write(const QImage &picture, const QString &path);
    // Blocks until every queued picture is on disk.
    void waitForDone();

signals:
    void written(const QString &path, bool ok);

private:
    QThreadPool m_pool;
};
