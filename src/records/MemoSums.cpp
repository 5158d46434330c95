/*
 * Keeps one small check per memo or byte field inside a single integer: bitsFor sizes each field's
 * slot, of computes a check for stored bytes, and extract and replace read or overwrite the slot
 * at a field's ordinal.
 */
#include "MemoSums.h"

#include <QByteArray>

#include <algorithm>

namespace MemoSums {

int bitsFor(int largeFields)
{
    // Example: 5 large fields get 63 / 5 = 12 bits each, 60 bits in all; 2 fields are capped at 16
    // bits each.
    return largeFields > 0 ? std::min(16, 63 / largeFields) : 0;
}

qint64 of(QByteArrayView stored, int bits)
{
    if (stored.isEmpty() || bits <= 0)
        return 0;
    // CRC-16 folded into the bits, never 0: an empty value is no row at all.
    const qint64 largest = (qint64(1) << bits) - 1;
    // The remainder lies in 0..largest-1, so adding 1 gives 1..largest; with 12 bits a check is
    // 1..4095.
    return qint64(qChecksum(stored)) % largest + 1;
}

qint64 extract(qint64 sums, int ordinal, int bits)
{
    if (bits <= 0 || (ordinal + 1) * bits > 63)
        return 0;
    return (sums >> (ordinal * bits)) & ((qint64(1) << bits) - 1);
}

qint64 replace(qint64 sums, int ordinal, int bits, qint64 check)
{
    if (bits <= 0 || (ordinal + 1) * bits > 63)
        return sums;
    const qint64 mask = ((qint64(1) << bits) - 1) << (ordinal * bits);
    return (sums & ~mask) | (check << (ordinal * bits));
}

} // namespace MemoSums
