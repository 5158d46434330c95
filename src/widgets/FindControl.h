#pragma once

#include <QObject>
#include <QString>

// Finds a control of the main window by its name. A missing name or a control
// of another kind is a programming error that must show at once, not as a
// null pointer somewhere later.
template <typename T> T *findControl(const QObject *root, const QString &name)
{
    T *control = root->findChild<T *>(name);
    if (!control) {
        const QObject *any = root->findChild<QObject *>(name);
        qFatal("control %s %s", qUtf8Printable(name),
               any ? qPrintable(QLatin1String("has kind ") + QLatin1String(any->metaObject()->className()))
                   : "is missing");
    }
    return control;
}
