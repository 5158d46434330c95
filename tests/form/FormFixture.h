#pragma once

#include "MainWindow.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QTest>

// The diagnosis page open as after a login, on a settings file the test wrote.
inline MainWindow &openDiagnosisPage(WindowFixture &fixture, const QString &settings = {})
{
    if (!settings.isEmpty())
        TestSupport::writeSettings(fixture.runDir.path(), settings);
    MainWindow &window = fixture.open();
    window.tabs()->setPageEnabled(1, true);
    window.tabs()->setCurrentIndex(1);
    return window;
}

// A real double click: the first click, then the double click.
inline void doubleClick(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

// Types text key by key, Chinese characters included (QTest::keyClicks
// takes only ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
