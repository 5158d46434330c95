/*
 * Checks the Gbk helpers against byte sequences written out in each row. They cover GBK encoding
 * with its byte counts, replacement characters for bytes that cannot be decoded, and truncation to
 * a byte budget without splitting a character. They also cover the GB18030 variants, which keep
 * characters that GBK lacks. Every row is independent and needs no files or application object.
 */
#include "Gbk.h"

#include <QTest>

using namespace Qt::StringLiterals;

class GbkTest : public QObject {
    Q_OBJECT
private slots:
    void encodeAndMeasure_data();
    void encodeAndMeasure();
    void invalidBytesDecodeToReplacement_data();
    void invalidBytesDecodeToReplacement();
    void truncateKeepsWholeCharacters_data();
    void truncateKeepsWholeCharacters();
    void gb18030KeepsEveryCharacter_data();
    void gb18030KeepsEveryCharacter();
};

void GbkTest::encodeAndMeasure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk");

    QTest::newRow("ascii") << u"abc 123"_s << QByteArray("abc 123");
    QTest::newRow("chinese") << u"肝脏"_s << QByteArray("\xB8\xCE\xD4\xE0");
    QTest::newRow("mixed") << u"RI，"_s << QByteArray("RI\xA3\xAC");
    QTest::newRow("section sign") << u"§"_s << QByteArray("\xA1\xEC");
    QTest::newRow("full-width space") << u"\u3000"_s << QByteArray("\xA1\xA1");
    // The emoji is one code point held as two UTF-16 units, yet it becomes a single '?', so
    // byteLength is 3 and not 4.
    QTest::newRow("emoji becomes one question mark") << u"a\U0001F600b"_s << QByteArray("a?b");
    // An unpaired surrogate also becomes exactly one '?'.
    QTest::newRow("unpaired surrogate") << QString(QChar(0xD800)) + u"x"_s << QByteArray("?x");
    QTest::newRow("empty") << QString() << QByteArray();
}

void GbkTest::encodeAndMeasure()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QCOMPARE(Gbk::encode(text), gbk);
    QCOMPARE(Gbk::byteLength(text), gbk.size());
    // Decoding is compared only when no '?' was written, since a replaced character cannot come
    // back.
    if (!gbk.contains('?'))
        QCOMPARE(Gbk::decode(gbk), text);
}

void GbkTest::invalidBytesDecodeToReplacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("lone lead byte at end") << QByteArray("ab\xB8") << u"ab\uFFFD"_s;
    // Each byte of the invalid pair gives its own U+FFFD, and decoding picks up again with the
    // ASCII byte that follows.
    QTest::newRow("invalid pair") << QByteArray("\xFF\xFF"
                                                "c")
                                  << u"\uFFFD\uFFFDc"_s;
    QTest::newRow("valid after invalid") << QByteArray("\xFF\xB8\xCE\xD4\xE0") << u"\uFFFD肝脏"_s;
}

void GbkTest::invalidBytesDecodeToReplacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Gbk::decode(bytes), text);
}

void GbkTest::truncateKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits") << u"肝脏"_s << 4 << u"肝脏"_s;
    QTest::newRow("cut between characters") << u"肝脏大"_s << 4 << u"肝脏"_s;
    // 'a' plus one two-byte character is 3 bytes, and adding the next would need 5, which exceeds
    // 4, so that character is dropped whole.
    QTest::newRow("never half a character") << u"a肝脏"_s << 4 << u"a肝"_s;
    // A budget of zero yields an empty string, not a null-versus-empty distinction the caller must
    // handle.
    QTest::newRow("zero") << u"abc"_s << 0 << QString();
    QTest::newRow("ascii") << u"abcdef"_s << 3 << u"abc"_s;
}

void GbkTest::truncateKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QCOMPARE(Gbk::truncateToBytes(text, maxBytes), expected);
}

void GbkTest::gb18030KeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cutTo5"); // what is kept within 5 bytes

    QTest::newRow("GBK text keeps its GBK bytes") << u"肝脏§"_s << QByteArray("\xB8\xCE\xD4\xE0\xA1\xEC") << u"肝脏"_s;
    QTest::newRow("character outside the BMP") << u"钱𠮷"_s << QByteArray("\xC7\xAE\x95\x34\xB2\x35") << u"钱"_s;
    QTest::newRow("Latin letter GBK lacks") << u"Zoë"_s << QByteArray("Zo\x81\x30\x8A\x35") << u"Zo"_s;
    // 'a' plus the emoji's four bytes fill exactly 5, so the emoji is kept. In the rows above, 2 +
    // 4 = 6 exceeds 5, so the four-byte character is dropped.
    QTest::newRow("emoji") << u"a\U0001F600b"_s << QByteArray("a\x94\x39\xFC\x36" "b") << u"a\U0001F600"_s;
}

void GbkTest::gb18030KeepsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cutTo5);
    QCOMPARE(Gbk::encodeGb18030(text), bytes);
    QCOMPARE(Gbk::decodeGb18030(bytes), text);
    // Every row is cut to the same 5-byte budget, so the rows differ only in where whole
    // characters end.
    QCOMPARE(Gbk::truncateToGb18030Bytes(text, 5), cutTo5);
}

QTEST_APPLESS_MAIN(GbkTest)
#include "GbkTest.moc"
