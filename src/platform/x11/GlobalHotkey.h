#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

class QShortcut;

// A key that works while another program has the focus: a passive grab of
// the key on the X11 root window (plain, with NumLock, CapsLock and both, so
// the lock keys do not defeat it). When there is no X11 display or another
// program already holds the key, an application-wide shortcut on the given
// window takes its place. A held key auto-repeats; activated() comes once
// per press.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Mode { None, SystemWide, ApplicationWide };

    // keysym: the X11 key symbol (F4 is 0xffc1); key: the same key for Qt.
    // window: the QWidget or QWindow that carries the fallback shortcut.
    GlobalHotkey(quint32 keysym, int key, QObject *window, int id);
    ~GlobalHotkey() override;

    // Grabs the key; returns how it is held now.
    Mode registerKey();
    void unregisterKey();
    Mode mode() const { return m_mode; }
    int id() const { return m_id; }
    // Key presses the grab saw, auto-repeats included.
    int pressesSeen() const { return m_pressesSeen; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated(int id);

private:
    bool grabX11();
    void ungrabX11();
    void handlePress(quint32 time);
    void handleRelease(quint32 time);

    quint32 m_keysym;
    int m_key;
    QObject *m_window;
    int m_id;
    Mode m_mode = Mode::None;
    QShortcut *m_shortcut = nullptr;

    // X11 state
    void *m_connection = nullptr;
    QList<quint32> m_roots;
    QList<quint8> m_keycodes;
    QList<quint16> m_modifiers;
    bool m_down = false;
    int m_pressesSeen = 0;
    bool m_haveRelease = false;
    quint32 m_releaseTime = 0;
};
