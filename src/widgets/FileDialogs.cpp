/*
 * Forwards each request to the matching static QFileDialog function, so each returns the chosen
 * path or an empty text on cancel.
 */
#include "FileDialogs.h"

#include <QFileDialog>

QString FileDialogs::openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString FileDialogs::saveFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

QString FileDialogs::saveFileUnconfirmed(QWidget *parent, const QString &title, const QString &folder,
                                         const QString &filter)
{
    // DontConfirmOverwrite leaves the question about an existing file to the caller; the null
    // pointer asks for no selected filter back.
    return QFileDialog::getSaveFileName(parent, title, folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}
