#pragma once

#include <QString>

class QWidget;

// File dialogs sit behind this small object so that tests can pick a file
// without a modal loop.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An empty text when the user cancels.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    // For a caller that asks its own question before replacing an existing
    // file: the dialog asks none.
    virtual QString saveFileUnconfirmed(QWidget *parent, const QString &title, const QString &folder,
                                        const QString &filter);
};
