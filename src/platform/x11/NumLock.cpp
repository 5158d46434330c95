#include "NumLock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

Display *x11Display()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
    return nullptr;
}

// The modifier that Num Lock locks (usually Mod2), 0 when the keymap has none.
unsigned numLockMask(Display *display)
{
    return XkbKeysymToModifiers(display, XK_Num_Lock);
}

bool lockedIn(Display *display, unsigned mask)
{
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.locked_mods & mask) != 0;
}

} // namespace

namespace NumLock {

bool isOn()
{
    Display *display = x11Display();
    if (!display)
        return false;
    const unsigned mask = numLockMask(display);
    return mask != 0 && lockedIn(display, mask);
}

bool switchOn()
{
    Display *display = x11Display();
    if (!display)
        return false;
    const unsigned mask = numLockMask(display);
    if (mask == 0)
        return false;
    if (lockedIn(display, mask))
        return true;
    // Locking the modifier is what pressing the key does, without sending a
    // key that the focused box would also receive.
    XkbLockModifiers(display, XkbUseCoreKbd, mask, mask);
    XSync(display, False);
    return lockedIn(display, mask);
}

} // namespace NumLock
