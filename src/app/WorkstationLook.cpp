/*
 * Sets the application-wide Fusion style when it exists, a 12-pixel antialiased Song face, Chinese
 * as the default locale and Qt's Chinese translations.
 */
#include "WorkstationLook.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

using namespace Qt::StringLiterals;

void applyWorkstationLook(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        app.setStyle(fusion);

    QFont font(QString::fromUtf16(SongFamily));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);

    // Qt's dialogs speak Chinese whatever the system locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(&app);
    // The app owns the translator once it loads; a failed load deletes it at once.
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}
