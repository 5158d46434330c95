#include "Button.h"
#include "CaptureFixture.h"
#include "GlobalHotkey.h"
#include "TabControl.h"
#include "XvfbServer.h"

#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString kBars = u"videotestsrc pattern=smpte is-live=true ! video/x-raw,width=640,height=480"_s;

bool xdotool(const QStringList &arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(u"xdotool"_s, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The F4 key grabbed on a real X server, pressed by xdotool while another
// client's window has the focus.
class CaptureHotkeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void f4FromAnotherWindow();
    void keyHeldByAnotherClientFallsBack();

private:
    QProcess m_otherClient;
};

void CaptureHotkeyTest::initTestCase()
{
    // xev stands for any other program with the focus.
    m_otherClient.start(u"xev"_s, {u"-name"_s, u"other-program"_s});
    QVERIFY(m_otherClient.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({u"search"_s, u"--name"_s, u"other-program"_s}), 10000);
}

void CaptureHotkeyTest::cleanupTestCase()
{
    m_otherClient.kill();
    m_otherClient.waitForFinished();
}

void CaptureHotkeyTest::f4FromAnotherWindow()
{
    CaptureFixture f(kBars);
    f.activate();
    QCOMPARE(f.controller->hotkey().mode(), GlobalHotkey::Mode::SystemWide);
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频"_s);
    auto *list = f.named<QListWidget>(u"截图超级列表框"_s);
    auto *tabs = f.window->tabs();
    const auto focusOther = [] {
        return xdotool({u"search"_s, u"--name"_s, u"other-program"_s, u"windowfocus"_s, u"--sync"_s});
    };

    // Before login the press is consumed without effect.
    QVERIFY(focusOther());
    QVERIFY(xdotool({u"key"_s, u"F4"_s}));
    QTRY_COMPARE(f.controller->hotkey().pressesSeen(), 1);
    QCOMPARE(list->count(), 0);

    // Logged in, the records page shown, another program focused: one grab,
    // and the diagnosis page comes to the front.
    f.logIn();
    tabs->setCurrentIndex(2);
    QVERIFY(focusOther());
    QVERIFY(xdotool({u"key"_s, u"F4"_s}));
    QTRY_COMPARE(list->count(), 1);
    QCOMPARE(tabs->currentIndex(), 1);

    // Held for a second the key repeats; it still takes one picture.
    const int before = f.controller->hotkey().pressesSeen();
    QVERIFY(xdotool({u"keydown"_s, u"F4"_s, u"sleep"_s, u"1"_s, u"keyup"_s, u"F4"_s}));
    QTRY_VERIFY(f.controller->hotkey().pressesSeen() > before + 1);
    QTest::qWait(300);
    QCOMPARE(list->count(), 2);

    // With NumLock on the key still works.
    QVERIFY(xdotool({u"key"_s, u"Num_Lock"_s, u"F4"_s, u"Num_Lock"_s}));
    QTRY_COMPARE(list->count(), 3);

    // With the video stopped nothing happens.
    f.controller->StopVideo();
    QVERIFY(xdotool({u"key"_s, u"F4"_s}));
    QTest::qWait(300);
    QCOMPARE(list->count(), 3);
}

void CaptureHotkeyTest::keyHeldByAnotherClientFallsBack()
{
    // Another client grabs F4 first; our grab fails with BadAccess.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_setup_t *setup = xcb_get_setup(other);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    auto *mapping = xcb_get_keyboard_mapping_reply(
        other, xcb_get_keyboard_mapping(other, setup->min_keycode, quint8(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    QVERIFY(mapping);
    xcb_keycode_t f4 = 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int k = 0; k <= setup->max_keycode - setup->min_keycode && !f4; ++k)
        if (syms[k * mapping->keysyms_per_keycode] == 0xffc1)
            f4 = xcb_keycode_t(setup->min_keycode + k);
    std::free(mapping);
    QVERIFY(f4);
    xcb_void_cookie_t cookie = xcb_grab_key_checked(other, 0, root, 0, f4, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    QVERIFY(!xcb_request_check(other, cookie));

    CaptureFixture f(kBars);
    f.activate();
    QCOMPARE(f.controller->hotkey().mode(), GlobalHotkey::Mode::ApplicationWide);
    f.logIn();
    // The fallback shortcut works inside the workstation.
    QTest::keyClick(f.window.get(), Qt::Key_F4);
    QCOMPARE(f.named<QListWidget>(u"截图超级列表框"_s)->count(), 1);
    xcb_disconnect(other);
}

CHENGYING_XVFB_TEST_MAIN(CaptureHotkeyTest)

#include "CaptureHotkeyTest.moc"
