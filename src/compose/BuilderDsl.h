#pragma once

#include "BuilderSpec.h"

// Short constructors that keep the builder tables readable as tables.
namespace BuilderDsl {

inline BuilderSlot slot(const QString &role, const QString &text = {})
{
    return {role, text, false, false};
}
inline BuilderSlot fixedSlot(const QString &role, const QString &text)
{
    return {role, text, true, false};
}
inline BuilderSlot sideSlot(const QString &role)
{
    return {role, {}, true, true};
}

inline BuilderAction set(int slot, const QString &text)
{
    return {BuilderAction::Set, slot, text, false};
}
inline BuilderAction setAfterSide(int slot, const QString &text)
{
    return {BuilderAction::Set, slot, text, true};
}
inline BuilderAction add(int slot, const QString &text)
{
    return {BuilderAction::Add, slot, text, false};
}
inline BuilderAction putInFront(int slot, const QString &text)
{
    return {BuilderAction::Prepend, slot, text, false};
}
inline BuilderAction clear(int slot)
{
    return {BuilderAction::Clear, slot, {}, false};
}
inline BuilderAction whole(const QString &text)
{
    return {BuilderAction::Whole, -1, text, false};
}
inline BuilderAction wholeAfterSide(const QString &text)
{
    return {BuilderAction::Whole, -1, text, true};
}
inline BuilderAction yes()
{
    return {BuilderAction::Yes, -1, {}, false};
}
inline BuilderAction no()
{
    return {BuilderAction::No, -1, {}, false};
}
inline BuilderAction bilateral()
{
    return {BuilderAction::Bilateral, -1, {}, false};
}
inline BuilderAction stop()
{
    return {BuilderAction::Stop, -1, {}, false};
}

// When `codes` (any one of them) is ticked.
inline BuilderRule on(const QString &codes, const QList<BuilderAction> &actions)
{
    return {{codes, {}, -1}, actions};
}
// When `codes` is ticked and none of `unless` is.
inline BuilderRule onUnless(const QString &codes, const QString &unless, const QList<BuilderAction> &actions)
{
    return {{codes, unless, -1}, actions};
}
// When none of `codes` is ticked.
inline BuilderRule unless(const QString &codes, const QList<BuilderAction> &actions)
{
    return {{{}, codes, -1}, actions};
}
// A default applied at this point: when `slot` is still empty (and none of
// `unlessCodes` is ticked).
inline BuilderRule ifEmpty(int slot, const QList<BuilderAction> &actions, const QString &unlessCodes = {})
{
    return {{{}, unlessCodes, slot}, actions};
}

} // namespace BuilderDsl
