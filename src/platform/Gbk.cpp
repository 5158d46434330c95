/*
 * Converts between QString and GBK or GB18030 bytes with iconv. Each thread opens its own
 * converters on first use. ASCII-only input bypasses iconv, and a converter iconv could not open
 * falls back to the local 8-bit codec. Encoding feeds UTF-16LE units and writes one '?' per code
 * point the encoding cannot take; decoding writes U+FFFD per bad byte. Truncation cuts at code
 * point boundaries by measuring each code point's encoded cost.
 */
#include "Gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// One iconv descriptor per direction and thread; iconv_open is expensive and
// a descriptor must not be shared between threads.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 on failure; that value is kept so valid() and the destructor
    // can test it.
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }
    // Called with no input, iconv returns to its initial state; this runs before each conversion
    // and after each replaced unit, so a failed sequence does not affect the next.
    void reset() const { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

const Converter &toGbk()
{
    // thread_local gives each thread its own descriptor, opened on its first call and closed when
    // the thread ends.
    thread_local const Converter c("GBK", "UTF-16LE");
    return c;
}

const Converter &fromGbk()
{
    thread_local const Converter c("UTF-16LE", "GBK");
    return c;
}

const Converter &toGb18030()
{
    thread_local const Converter c("GB18030", "UTF-16LE");
    return c;
}

const Converter &fromGb18030()
{
    thread_local const Converter c("UTF-16LE", "GB18030");
    return c;
}

bool isAscii(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

QByteArray encodeWith(const Converter &conv, const QString &text)
{
    // ASCII bytes are the same in GBK and GB18030, so Latin-1 gives the result directly.
    if (isAscii(text))
        return text.toLatin1();
    if (!conv.valid())
        return text.toLocal8Bit();
    conv.reset();

    QByteArray out;
    // Starts at two bytes per unit plus four; on E2BIG the buffer doubles and the write position
    // is restored from the offset already used.
    out.resize(text.size() * 2 + 4);
    auto *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // Any result other than -1 means all input was converted.
        if (iconv(conv.handle(), &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // Unrepresentable or unpaired surrogate: one '?' for the whole code point.
        auto unitAt = [in](int i) {
            return static_cast<char16_t>(static_cast<unsigned char>(in[2 * i]) |
                                         (static_cast<unsigned char>(in[2 * i + 1]) << 8));
        };
        // A valid surrogate pair is skipped as four bytes; for U+1F600, which GBK lacks, this
        // gives one '?' rather than two.
        const bool pair = inLeft >= 4 && QChar::isHighSurrogate(unitAt(0)) && QChar::isLowSurrogate(unitAt(1));
        const size_t skip = pair ? 4 : 2;
        in += skip;
        inLeft -= skip;
        if (outLeft < 1) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        *dst++ = '?';
        --outLeft;
        conv.reset();
    }
    // Trims the buffer to the bytes actually written.
    out.resize(dst - out.data());
    return out;
}

QString decodeWith(const Converter &conv, const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    if (!conv.valid())
        return QString::fromLocal8Bit(bytes);
    conv.reset();

    // One UTF-16 unit per input byte plus two; outLeft counts bytes, hence the doubling.
    QString out(bytes.size() + 2, Qt::Uninitialized);
    auto *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    auto *dst = reinterpret_cast<char *>(out.data());
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    while (inLeft > 0) {
        if (iconv(conv.handle(), &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const auto used = dst - reinterpret_cast<char *>(out.data());
            out.resize(out.size() * 2);
            dst = reinterpret_cast<char *>(out.data()) + used;
            outLeft = static_cast<size_t>(out.size()) * 2 - static_cast<size_t>(used);
            continue;
        }
        // EILSEQ or a lead byte cut off at the end (EINVAL): replace one byte.
        ++in;
        --inLeft;
        if (outLeft < 2) {
            const auto used = dst - reinterpret_cast<char *>(out.data());
            out.resize(out.size() * 2);
            dst = reinterpret_cast<char *>(out.data()) + used;
            outLeft = static_cast<size_t>(out.size()) * 2 - static_cast<size_t>(used);
        }
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(dst, &replacement, 2);
        dst += 2;
        outLeft -= 2;
        conv.reset();
    }
    // Bytes written, divided by two, give the number of UTF-16 units.
    out.resize((dst - reinterpret_cast<char *>(out.data())) / 2);
    return out;
}

int byteLengthWith(const Converter &conv, const QString &text)
{
    if (isAscii(text))
        return static_cast<int>(text.size());
    return static_cast<int>(encodeWith(conv, text).size());
}

// unitBytes: the most bytes one UTF-16 unit can take in the encoding.
QString truncateWith(const Converter &conv, const QString &text, int maxBytes, int unitBytes)
{
    if (maxBytes <= 0)
        return {};
    // If the number of units is at most maxBytes / unitBytes, the text fits even at the worst
    // cost; for GBK with maxBytes 10, five units always fit. Otherwise the text is fully encoded
    // and measured.
    if (text.size() <= maxBytes / unitBytes || byteLengthWith(conv, text) <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A high surrogate that has a following unit is taken as a pair and measured together with
        // it, so a pair is never split.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int cost = byteLengthWith(conv, text.mid(i, len));
        // Stops at the first code point that does not fit; with maxBytes 3 in GBK, "中文" costs 2
        // and then 4, so the result is "中".
        if (bytes + cost > maxBytes)
            break;
        bytes += cost;
        i += len;
    }
    return text.left(i);
}

} // namespace

namespace Gbk {

QByteArray encode(const QString &text)
{
    return encodeWith(toGbk(), text);
}

QString decode(const QByteArray &bytes)
{
    return decodeWith(fromGbk(), bytes);
}

int byteLength(const QString &text)
{
    return byteLengthWith(toGbk(), text);
}

QString truncateToBytes(const QString &text, int maxBytes)
{
    // A character GBK lacks becomes one '?'.
    return truncateWith(toGbk(), text, maxBytes, 2);
}

QByteArray encodeGb18030(const QString &text)
{
    return encodeWith(toGb18030(), text);
}

QString decodeGb18030(const QByteArray &bytes)
{
    return decodeWith(fromGb18030(), bytes);
}

QString truncateToGb18030Bytes(const QString &text, int maxBytes)
{
    // "é" is one unit and four bytes.
    return truncateWith(toGb18030(), text, maxBytes, 4);
}

} // namespace Gbk
