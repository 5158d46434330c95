#include "FormFixture.h"
#include "NumLock.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Unlocks Num Lock the way a press of the key would, on the test's display.
void switchNumLockOff()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    Display *display = x11->display();
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    QVERIFY(mask != 0);
    XkbLockModifiers(display, XkbUseCoreKbd, mask, 0);
    XSync(display, False);
}

} // namespace

// The age box on a real X server: clicking into it locks Num Lock on so that
// the keypad types digits.
class AgeBoxTest : public QObject {
    Q_OBJECT

private slots:
    void clickLocksNumLockOn_data();
    void clickLocksNumLockOn();
};

void AgeBoxTest::clickLocksNumLockOn_data()
{
    QTest::addColumn<bool>("onBefore");
    QTest::newRow("off before") << false;
    QTest::newRow("on before stays on") << true;
}

void AgeBoxTest::clickLocksNumLockOn()
{
    QFETCH(bool, onBefore);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    switchNumLockOff();
    if (onBefore)
        QVERIFY(NumLock::switchOn());
    QCOMPARE(NumLock::isOn(), onBefore);

    // Other boxes leave it alone.
    QTest::mouseClick(named<QLineEdit>(&window, u"姓名编辑框"_s), Qt::LeftButton);
    QCOMPARE(NumLock::isOn(), onBefore);

    auto *age = named<QLineEdit>(&window, u"年龄编辑框"_s);
    QTest::mouseClick(age, Qt::LeftButton);
    QVERIFY(NumLock::isOn());
    // No key reached the box.
    QCOMPARE(age->text(), QString());
    switchNumLockOff();
}

CHENGYING_XVFB_TEST_MAIN(AgeBoxTest)

#include "AgeBoxTest.moc"
