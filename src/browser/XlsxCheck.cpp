/*
 * Checks a written workbook by reading it back. It finds xl/worksheets/sheet1.xml in the zip's
 * central directory, inflates it (or reads it stored), and checks its CRC-32 and size against the
 * directory entry. As the data streams through, RowScanner keeps the r value of the last row tag
 * and the trailing bytes. lastRowNumber can thus tell both the last row written and whether the
 * sheet ends with its closing tag. Any failure sets *error and returns -1.
 */
#include "XlsxCheck.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Compared byte for byte against the names in the central directory.
constexpr char SheetName[] = "xl/worksheets/sheet1.xml";

// Zip fields are little-endian; these read them whatever the machine's byte order.
quint32 le16(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}

quint32 le32(const uchar *p)
{
    return le16(p) | le16(p + 2) << 16;
}

quint64 le64(const uchar *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// The sizes and the offset are 64-bit so that values from a zip64 extra field fit.
struct Entry {
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 localHeader = 0;
    quint32 method = 0;
};

// Finds the sheet in the zip's central directory.
bool findSheet(QFile &file, Entry *entry, QString *error)
{
    const qint64 fileSize = file.size();
    // The end record is 22 bytes plus a comment of at most 65535, so it always lies within this
    // tail.
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    if (tailSize < 22 || !file.seek(fileSize - tailSize)) {
        *error = u"too short for a zip"_s;
        return false;
    }
    const QByteArray tail = file.read(tailSize);
    qsizetype at = tail.size() - 22;
    // The search goes backwards from the last place a whole end record fits, so the last
    // end-of-central-directory signature is the one found.
    while (at >= 0 && le32(reinterpret_cast<const uchar *>(tail.constData() + at)) != 0x06054b50)
        --at;
    if (at < 0) {
        *error = u"no end of the zip's directory"_s;
        return false;
    }
    const auto *end = reinterpret_cast<const uchar *>(tail.constData() + at);
    // Offsets 12 and 16 of the end record hold the directory's size and its position in the file.
    quint64 directorySize = le32(end + 12);
    quint64 directoryAt = le32(end + 16);
    // All ones in either field means the real value is in the zip64 end record.
    if (directoryAt == 0xffffffffu || directorySize == 0xffffffffu) {
        // Zip64: the locator just before points at the larger record.
        if (at < 20 || le32(end - 20) != 0x07064b50 || !file.seek(qint64(le64(end - 20 + 8)))) {
            *error = u"no zip64 directory"_s;
            return false;
        }
        const QByteArray record = file.read(56);
        const auto *r = reinterpret_cast<const uchar *>(record.constData());
        if (record.size() < 56 || le32(r) != 0x06064b50) {
            *error = u"no zip64 directory"_s;
            return false;
        }
        // Offsets 40 and 48 of the zip64 end record hold the directory's size and position.
        directorySize = le64(r + 40);
        directoryAt = le64(r + 48);
    }
    // Written as a subtraction, so a huge directoryAt plus directorySize cannot overflow past the
    // check.
    if (directorySize > quint64(fileSize) || directoryAt > quint64(fileSize) - directorySize ||
        !file.seek(qint64(directoryAt))) {
        *error = u"the zip's directory lies outside the file"_s;
        return false;
    }
    const QByteArray directory = file.read(qint64(directorySize));
    const auto *d = reinterpret_cast<const uchar *>(directory.constData());
    const size_t nameLength = std::strlen(SheetName);
    // Each central header is 46 fixed bytes followed by the name, the extra field and the comment.
    for (qsizetype p = 0; p + 46 <= directory.size();) {
        const uchar *h = d + p;
        if (le32(h) != 0x02014b50)
            break;
        const quint32 nameSize = le16(h + 28);
        const quint32 extraSize = le16(h + 30);
        const quint32 commentSize = le16(h + 32);
        // Stops before reading a name or an extra field past the directory's end.
        if (p + 46 + qsizetype(nameSize + extraSize) > directory.size())
            break;
        if (nameSize == nameLength && std::memcmp(h + 46, SheetName, nameLength) == 0) {
            // Header offsets: 10 method, 16 CRC, 20 packed size, 24 size, 42 position of the local
            // header.
            entry->method = le16(h + 10);
            entry->crc = le32(h + 16);
            entry->packed = le32(h + 20);
            entry->size = le32(h + 24);
            entry->localHeader = le32(h + 42);
            // Values too large for the header are in its zip64 extra field, in this order.
            const uchar *x = h + 46 + nameSize;
            const uchar *xEnd = x + extraSize;
            while (x + 4 <= xEnd) {
                const quint32 id = le16(x);
                const quint32 size = le16(x + 2);
                const uchar *v = x + 4;
                if (v + size > xEnd)
                    break;
                if (id == 0x0001) {
                    // Only fields stored as all ones appear in the extra field, each taking 8
                    // bytes in this order.
                    for (quint64 *value : {&entry->size, &entry->packed, &entry->localHeader}) {
                        if (*value == 0xffffffffu && v + 8 <= x + 4 + size) {
                            *value = le64(v);
                            v += 8;
                        }
                    }
                }
                x += 4 + size;
            }
            return true;
        }
        // Skips the comment too, to reach the next header.
        p += 46 + nameSize + extraSize + commentSize;
    }
    *error = u"the workbook has no worksheet"_s;
    return false;
}

// The value of r="…" in the last "<row " of the text seen so far.
class RowScanner {
public:
    void feed(const char *data, size_t size)
    {
        // Keeps the end of the last piece, so that a tag split between two is found.
        m_window.append(data, qsizetype(size));
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = m_window.indexOf("<row r=\"", from);
            if (at < 0)
                break;
            const qsizetype digits = at + 8;
            const qsizetype close = m_window.indexOf('"', digits);
            if (close < 0) {
                // An unfinished tag stays in the window, to be read again once its closing quote
                // arrives.
                from = at; // the number goes on in the next piece
                break;
            }
            m_last = m_window.mid(digits, close - digits).toLongLong();
            from = close;
        }
        // Removes everything before from, and at least all but the last 32 bytes. A row tag split
        // between pieces is found, and the closing tag stays visible for endsWith.
        const qsizetype keep = std::max<qsizetype>(from, m_window.size() - 32);
        m_window.remove(0, std::min(keep, m_window.size()));
    }
    qint64 last() const { return m_last; }
    // Trailing whitespace after the closing tag is ignored.
    bool endsWith(const char *tag) const { return m_window.trimmed().endsWith(tag); }

private:
    QByteArray m_window;
    qint64 m_last = 0;
};

} // namespace

namespace XlsxCheck {

int lastRowNumber(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return -1;
    }
    Entry entry;
    if (!findSheet(file, &entry, error))
        return -1;
    // Method 0 is stored, with no packing; deflate is the only packed form read.
    if (entry.method != Z_DEFLATED && entry.method != 0) {
        *error = u"the worksheet is packed in an unknown way"_s;
        return -1;
    }
    if (!file.seek(qint64(entry.localHeader))) {
        *error = u"the worksheet lies outside the file"_s;
        return -1;
    }
    const QByteArray local = file.read(30);
    const auto *l = reinterpret_cast<const uchar *>(local.constData());
    // The local header is 30 bytes. Its own name and extra lengths, at 26 and 28, are skipped,
    // since they can differ from those in the central directory.
    if (local.size() < 30 || le32(l) != 0x04034b50 || !file.seek(file.pos() + le16(l + 26) + le16(l + 28))) {
        *error = u"the worksheet's header is damaged"_s;
        return -1;
    }

    z_stream z{};
    // Negative window bits select raw deflate, since a zip entry has no zlib header.
    if (entry.method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        *error = u"cannot unpack"_s;
        return -1;
    }
    RowScanner rows;
    uLong crc = crc32(0, nullptr, 0);
    quint64 unpacked = 0;
    // Reading stops after the packed size, so the next entry's bytes are never fed in.
    quint64 left = entry.packed;
    int rc = Z_OK;
    std::vector<char> in(256 * 1024);
    std::vector<char> out(512 * 1024);
    while (left > 0 && rc != Z_STREAM_END) {
        const qint64 got = file.read(in.data(), qint64(std::min<quint64>(left, in.size())));
        if (got <= 0)
            break;
        left -= quint64(got);
        if (entry.method == 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(in.data()), uInt(got));
            unpacked += quint64(got);
            rows.feed(in.data(), size_t(got));
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(got);
        // Each input block is inflated until it is used up, emptying the output buffer after every
        // call.
        while (z.avail_in > 0 && rc != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
            const size_t made = out.size() - z.avail_out;
            crc = crc32(crc, reinterpret_cast<const Bytef *>(out.data()), uInt(made));
            unpacked += made;
            rows.feed(out.data(), made);
        }
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
    }
    if (entry.method == Z_DEFLATED) {
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            *error = u"the worksheet is cut short or damaged"_s;
            return -1;
        }
    }
    // Checked for stored data too, so a truncated or altered sheet fails either way.
    if (crc != entry.crc || unpacked != entry.size) {
        *error = u"the worksheet does not match its checksum"_s;
        return -1;
    }
    // A sheet cut off before its closing tag is refused, even with a matching checksum.
    if (!rows.endsWith("</worksheet>")) {
        *error = u"the worksheet has no end"_s;
        return -1;
    }
    // A row number beyond int's range is clamped rather than wrapped.
    return int(std::min<qint64>(rows.last(), std::numeric_limits<int>::max()));
}

} // namespace XlsxCheck
