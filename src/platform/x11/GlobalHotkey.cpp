/*
 * Holds one hotkey, either through passive X11 key grabs or, failing that, through a QShortcut.
 * registerKey first releases whatever was held, then tries grabX11. grabX11 finds every keycode
 * that carries the keysym and grabs each one on every screen root under each lock-modifier
 * combination. Only when all grabs succeed is the object installed as a native event filter, whose
 * key events go to handlePress and handleRelease, which fold repeats into one activated().
 * unregisterKey, also run by the destructor, undoes both paths and resets the mode.
 */
#include "GlobalHotkey.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr quint32 kNumLockKeysym = 0xff7f;

xcb_connection_t *x11Connection()
{
    // Null without a QGuiApplication or off X11, and then registerKey falls back to the shortcut.
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// Keycodes whose mapping holds the keysym in any column.
QList<quint8> keycodesFor(xcb_connection_t *c, quint32 keysym)
{
    QList<quint8> out;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // One request covers the whole keycode range. The keysyms come back as a flat table with count
    // rows of keysyms_per_keycode columns, so the row for keycode min+k starts at index k*per.
    xcb_get_keyboard_mapping_reply_t *reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr);
    if (!reply)
        return out;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int col = 0; col < per; ++col)
            if (syms[k * per + col] == keysym) {
                out.append(quint8(setup->min_keycode + k));
                // A keycode is listed once, even if several of its columns hold the keysym.
                break;
            }
    // xcb replies are malloc'd and freed by the caller. A failed reply yields an empty list, and
    // grabX11 then gives up.
    std::free(reply);
    return out;
}

// The modifier mask that NumLock sets (usually Mod2), 0 when it has none.
quint16 numLockMask(xcb_connection_t *c)
{
    const QList<quint8> numLock = keycodesFor(c, kNumLockKeysym);
    xcb_get_modifier_mapping_reply_t *reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return 0;
    quint16 mask = 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    // Each of the eight modifiers has per keycode slots, and 0 marks an unused slot. A later match
    // overwrites an earlier one, so the mask holds a single bit: NumLock listed under Mod2 (index
    // 4) gives 1<<4 = 0x10.
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < per; ++i)
            if (codes[mod * per + i] && numLock.contains(codes[mod * per + i]))
                mask = quint16(1u << mod);
    std::free(reply);
    return mask;
}

} // namespace

GlobalHotkey::GlobalHotkey(quint32 keysym, int key, QObject *window, int id)
    : m_keysym(keysym), m_key(key), m_window(window), m_id(id)
{}

GlobalHotkey::~GlobalHotkey()
{
    unregisterKey();
}

GlobalHotkey::Mode GlobalHotkey::registerKey()
{
    // A second call releases the earlier grab or shortcut first, so the key is never held twice.
    unregisterKey();
    if (grabX11()) {
        m_mode = Mode::SystemWide;
        return m_mode;
    }
    // Without a window the mode stays None, telling the caller the key is not held at all.
    if (m_window) {
        m_shortcut = new QShortcut(QKeySequence(m_key), m_window);
        m_shortcut->setContext(Qt::ApplicationShortcut);
        m_shortcut->setAutoRepeat(false);
        connect(m_shortcut, &QShortcut::activated, this, [this] { emit activated(m_id); });
        m_mode = Mode::ApplicationWide;
    }
    return m_mode;
}

void GlobalHotkey::unregisterKey()
{
    ungrabX11();
    delete m_shortcut;
    m_shortcut = nullptr;
    m_mode = Mode::None;
}

bool GlobalHotkey::grabX11()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return false;
    const QList<quint8> keycodes = keycodesFor(c, m_keysym);
    if (keycodes.isEmpty())
        return false;
    const quint16 numLock = numLockMask(c);
    // With NumLock on Mod2 the list is 0, Lock, Mod2, Mod2|Lock, which makes four grabs per
    // keycode and root; without a NumLock modifier there are two.
    QList<quint16> modifiers{0, XCB_MOD_MASK_LOCK};
    if (numLock)
        modifiers << numLock << quint16(numLock | XCB_MOD_MASK_LOCK);
    QList<quint32> roots;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        roots.append(it.data->root);

    // Stored before grabbing so that ungrabX11 can release whichever grabs did succeed.
    m_connection = c;
    m_roots = roots;
    m_keycodes = keycodes;
    m_modifiers.clear();
    // Each grab is checked on its own: a key another client holds fails with
    // BadAccess, and then none of ours may stay.
    bool ok = true;
    for (quint32 root : std::as_const(roots))
        for (quint8 code : keycodes)
            for (quint16 mods : std::as_const(modifiers)) {
                xcb_void_cookie_t cookie =
                    xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
                    std::free(error);
                    ok = false;
                }
            }
    // Filled even on failure so that ungrabX11 walks the same combinations it grabbed.
    m_modifiers = modifiers;
    if (!ok) {
        ungrabX11();
        return false;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void GlobalHotkey::ungrabX11()
{
    if (!m_connection)
        return;
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    // Cleared first, so a second call and nativeEventFilter treat the grab as gone.
    m_connection = nullptr;
    // After the application is gone its X connection is too.
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (quint32 root : std::as_const(m_roots))
        for (quint8 code : std::as_const(m_keycodes))
            for (quint16 mods : std::as_const(m_modifiers))
                xcb_ungrab_key(c, code, root, mods);
    xcb_flush(c);
    m_roots.clear();
    m_keycodes.clear();
    m_modifiers.clear();
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_connection || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; masking it lets those count as key events
    // too.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Only events for our keycodes on our roots are consumed; all others pass on.
    if (!m_keycodes.contains(key->detail) || !m_roots.contains(key->event))
        return false;
    if (type == XCB_KEY_PRESS)
        handlePress(key->time);
    else
        handleRelease(key->time);
    return true;
}

void GlobalHotkey::handlePress(quint32 time)
{
    // Auto-repeat shows up either as presses without releases (detectable
    // auto-repeat) or as a release and a press with the same time stamp.
    ++m_pressesSeen;
    // Example: a release at time 5000 and a press at 5002 differ by 2 and count as a repeat, while
    // a press at 5003 fires.
    const bool repeat = m_down || (m_haveRelease && time - m_releaseTime <= 2);
    m_down = true;
    if (!repeat)
        emit activated(m_id);
}

void GlobalHotkey::handleRelease(quint32 time)
{
    // Clearing m_down lets the next real press fire, and the kept time catches the press paired
    // with a non-detectable repeat.
    m_down = false;
    m_haveRelease = true;
    m_releaseTime = time;
}
