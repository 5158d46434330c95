#pragma once

#include "BuilderSpec.h"

#include <QStringView>

#include <cstddef>

// Short constructors that keep the builder tables readable as tables.
namespace BuilderDsl {

enum class SlotKind {
    Open,  // rules may rewrite it
    Fixed, // no rule may touch it
    Side,  // fixed, and its default is the side word given by the composer
};

// One row of a builder's slot table. Rules name slots by the builder's own
// slot enum; each row repeats its enum value so that slotsFollowEnum() can
// prove at compile time that row i is the slot the enum calls i.
struct SlotRow {
    int id;
    QStringView role;
    QStringView text = {};
    SlotKind kind = SlotKind::Open;
};

// Whether `rows` holds exactly the slots 0 .. count - 1 of the enum, in order.
// A builder static_asserts it, so reordering, dropping or adding a row
// without the enum (or the other way round) does not compile.
template <std::size_t N> constexpr bool slotsFollowEnum(const SlotRow (&rows)[N], int count)
{
    if (static_cast<int>(N) != count)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].id != static_cast<int>(i))
            return false;
    }
    return true;
}

template <std::size_t N> QList<BuilderSlot> slotList(const SlotRow (&rows)[N])
{
    QList<BuilderSlot> list;
    list.reserve(static_cast<qsizetype>(N));
    for (const SlotRow &row : rows)
        list.append({row.role.toString(), row.text.toString(), row.kind != SlotKind::Open, row.kind == SlotKind::Side});
    return list;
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
    return {{codes, {}, -1, {}}, actions};
}
// When `codes` is ticked and none of `unless` is.
inline BuilderRule onUnless(const QString &codes, const QString &unless, const QList<BuilderAction> &actions)
{
    return {{codes, unless, -1, {}}, actions};
}
// When every one of `codes` is ticked.
inline BuilderRule onAll(const QString &codes, const QList<BuilderAction> &actions)
{
    return {{{}, {}, -1, codes}, actions};
}
// When none of `codes` is ticked.
inline BuilderRule unless(const QString &codes, const QList<BuilderAction> &actions)
{
    return {{{}, codes, -1, {}}, actions};
}
// A default applied at this point: when `slot` is still empty (and none of
// `unlessCodes` is ticked).
inline BuilderRule ifEmpty(int slot, const QList<BuilderAction> &actions, const QString &unlessCodes = {})
{
    return {{{}, unlessCodes, slot, {}}, actions};
}

} // namespace BuilderDsl
