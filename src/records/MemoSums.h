#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The record's own account of its memo and byte fields, kept in one integer
// of its row (RecordStorage::MemoSumsColumn): for each such field, in field
// order, a few bits that are 0 when the field holds nothing (and so has no
// row in its side table) and a check of the stored bytes otherwise. A side
// table's row lost or changed by damage then reads as damage, never as an
// empty or other value.
namespace MemoSums {

// Bits each of `largeFields` fields takes; fields past the 63 bits of a
// positive integer have no check (0).
int bitsFor(int largeFields);
// The check of one stored value, 0 only when it is empty.
qint64 of(QByteArrayView stored, int bits);
// The field's check inside the record's integer; `ordinal` counts the memo
// and byte fields before it.
qint64 extract(qint64 sums, int ordinal, int bits);
qint64 replace(qint64 sums, int ordinal, int bits, qint64 check);

} // namespace MemoSums
