#pragma once

// Num Lock of the keyboard, so that the numeric keypad types digits where
// the doctor enters an age. Only an X11 display has a keyboard state we may
// change; elsewhere nothing happens.
namespace NumLock {

// Locks Num Lock on when it is off. Returns whether Num Lock is on now;
// false without an X11 display or when the keyboard has no Num Lock.
bool switchOn();

// Whether Num Lock is on; false without an X11 display.
bool isOn();

} // namespace NumLock
