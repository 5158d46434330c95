/*
 * Tests WrapReportText, which breaks report text into lines of at most a given number of GBK bytes
 * and joins them with "\r\n", both as a QString and as GBK-encoded bytes. The wraps table pins
 * exact break positions. A Chinese character counts two bytes. Opening marks never end a line.
 * Closing marks never begin one and pull the preceding character or ASCII word along. Words move
 * whole unless they start the line. The property tests check that every line fits and that
 * removing the breaks gives back the original text.
 */
#include "WrapReportText.h"
#include "Gbk.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString times(const QString &text, int n)
{
    return text.repeated(n);
}

// Each Han is two GBK bytes, so 37 of them fill a 74-byte line exactly.
const QString Han = u"汉"_s;

} // namespace

// Line breaking of report texts on GBK bytes.
class WrapReportTextTest : public QObject {
    Q_OBJECT
private slots:
    void wraps_data();
    void wraps();
    void everyLineFitsAndKeepsTheText_data();
    void everyLineFitsAndKeepsTheText();
    void bytesSplitOnlyBetweenCharacters();
};

void WrapReportTextTest::wraps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    const QString h36 = times(Han, 36);
    const QString h37 = times(Han, 37);
    QTest::newRow("74 bytes stay one line") << h37 << 74 << h37;
    QTest::newRow("75 bytes give two lines") << h37 + u"a"_s << 74 << h37 + u"\r\na"_s;
    QTest::newRow("76 bytes of Chinese") << h37 + Han << 74 << h37 + u"\r\n"_s + Han;
    QTest::newRow("a line never ends with an opening mark") << h36 + u"（汉汉"_s << 74 << h36 + u"\r\n（汉汉"_s;
    QTest::newRow("《 moves as well") << h36 + u"《书》"_s << 74 << h36 + u"\r\n《书》"_s;
    // h37 fills all 74 bytes, and "，" may not begin the next line, so the 37th 汉 moves down with
    // it, leaving 36 on the first line.
    QTest::newRow("a line never begins with a closing mark") << h37 + u"，汉"_s << 74 << h36 + u"\r\n汉，汉"_s;
    QTest::newRow("。 takes the last character along") << h37 + u"。"_s << 74 << h36 + u"\r\n汉。"_s;
    // A closing mark takes the whole ASCII word before it along: "mm" and
    // "12.5" are never split, whatever stands before them.
    const QString portal = times(Han, 30) + u"门脉主干内径"_s;
    QTest::newRow("a closing mark takes the word mm along")
        << portal + u"mm，胆总管内径5mm。"_s << 74 << portal + u"\r\nmm，胆总管内径5mm。"_s;
    QTest::newRow("a closing mark takes a number along")
        << times(Han, 35) + u"12.5。"_s << 74 << times(Han, 35) + u"\r\n12.5。"_s;
    // At width 8, 汉汉丂 takes 6 bytes and mm brings it to 8, so "，" would overflow. The word mm
    // moves with it, and its scan must stop at 丂's second byte even though that byte is the ASCII
    // '@'.
    QTest::newRow("a word after 丂 (second byte '@') moves from its own start")
        << u"汉汉丂mm，"_s << 8 << u"汉汉丂\r\nmm，"_s;
    // Moving the word would leave an empty first line, so here the closing mark begins the next
    // line instead.
    QTest::newRow("a word that starts the line keeps it before a closing mark")
        << times(u"x"_s, 74) + u"，汉"_s << 74 << times(u"x"_s, 74) + u"\r\n，汉"_s;
    QTest::newRow("a word before a closing mark that no longer fits")
        << times(Han, 35) + u"abc，汉"_s << 74 << times(Han, 35) + u"\r\nabc，汉"_s;
    QTest::newRow("a word crossing the width moves whole") << h36 + u"abcd"_s << 74 << h36 + u"\r\nabcd"_s;
    QTest::newRow("a word after a space moves whole")
        << times(u"a"_s, 70) + u" word"_s << 74 << times(u"a"_s, 70) + u" \r\nword"_s;
    // 80 x's with no break point are cut at 74, which leaves 6 on the next line.
    QTest::newRow("a word that starts the line is cut at the width")
        << times(u"x"_s, 80) << 74 << times(u"x"_s, 74) + u"\r\n"_s + times(u"x"_s, 6);
    QTest::newRow("a word ending at the width before a space stays") << h36 + u"ab cd"_s << 74 << h36 + u"ab\r\n cd"_s;
    QTest::newRow("a word ending at the width before Chinese stays") << h36 + u"ab汉"_s << 74 << h36 + u"ab\r\n汉"_s;
    // An existing break resets the byte count, so the 40 Han after it split as 37 and 3.
    QTest::newRow("line breaks inside are kept")
        << u"汉汉\r\n"_s + times(Han, 40) << 74 << u"汉汉\r\n"_s + h37 + u"\r\n"_s + times(Han, 3);
    QTest::newRow("a Chinese character never straddles the width")
        << u"a"_s + h37 << 74 << u"a"_s + h36 + u"\r\n"_s + Han;
    // "a汉b汉c" is 7 bytes, and 33 more Han reach 73. The next 汉 would make 75, so the break falls
    // before it at an odd byte position.
    QTest::newRow("odd positions: ASCII between Chinese")
        << u"a汉b汉c"_s + times(Han, 34) + u"d汉"_s << 74 << u"a汉b汉c"_s + times(Han, 33) + u"\r\n汉d汉"_s;
    // After the kept break, "，汉汉" is exactly 6 bytes and fits the width.
    QTest::newRow("a break before a closing mark stays whole") << u"汉\r\n，汉汉汉"_s << 6 << u"汉\r\n，汉汉\r\n汉"_s;
    QTest::newRow("an opening mark before a long word keeps its own line")
        << u"（http://example.com/very/long/path"_s << 20 << u"（\r\nhttp://example.com/v\r\nery/long/path"_s;
    QTest::newRow("丂 before a closing mark moves whole") << u"a丂丂丂丂，"_s << 10 << u"a丂丂丂\r\n丂，"_s;
    QTest::newRow("remarks width 97") << times(Han, 48) + u"abc"_s << 97 << times(Han, 48) + u"\r\nabc"_s;
    // Emoji are absent from GBK and count one byte each, so width 4 gives 4, 4 and 2.
    QTest::newRow("characters beyond GBK are kept, one byte each") << times(u"😀"_s, 10) << 4 << u"😀😀😀😀\r\n😀😀😀😀\r\n😀😀"_s;
    QTest::newRow("a width of one byte still places every character") << u"汉a汉"_s << 1 << u"汉\r\na\r\n汉"_s;
}

void WrapReportTextTest::wraps()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(WrapReportText(text, width), expected);
    // The byte overload is checked by encoding and decoding around it. Emoji are skipped because
    // they do not survive GBK encoding.
    if (!text.contains(u"😀"_s))
        QCOMPARE(Gbk::decode(WrapReportText(Gbk::encode(text), width)), expected);
}

void WrapReportTextTest::everyLineFitsAndKeepsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // Texts of the kind doctors type: measurements, marks, URLs, breaks.
    const QString findings =
        u"肝脏大小形态正常，包膜光整，实质回声均匀，肝内管道结构清晰。胆囊大小约65mm×25mm，壁厚3mm（正常），"
        "囊内可见数个强回声，最大约12mm×8mm，后伴声影，可随体位改变而移动。\r\n参见https://example.org/"
        "guidelines/gallbladder?id=12345&lang=zh “胆囊结石”诊疗指南；《超声诊断学》第3版、第4版。"_s;
    for (int width : {7, 8, 13, 20, 74, 97})
        QTest::addRow("width %d", width) << findings << width;
    QTest::newRow("marks only") << times(u"（“《〈‘"_s, 30) << 10;
    QTest::newRow("closing marks only") << times(u"，。？："_s, 40) << 9;
}

void WrapReportTextTest::everyLineFitsAndKeepsTheText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QString wrapped = WrapReportText(text, width);
    const QStringList lines = wrapped.split(u"\r\n"_s);
    QString joined;
    for (const QString &line : lines) {
        // Only a line that starts with a double-byte character wider than the width may be longer.
        QVERIFY2(Gbk::byteLength(line) <= qMax(width, 2), qPrintable(line));
        // An empty line is allowed only as the last one or where the text itself has consecutive
        // breaks.
        QVERIFY(!line.isEmpty() || &line == &lines.last() || text.contains(u"\r\n\r\n"_s));
        joined += line;
    }
    QString original = text;
    // Removing every "\r\n" from both sides proves no character was lost, added or reordered. A
    // copy is used because remove changes the string.
    QCOMPARE(joined, original.remove(u"\r\n"_s));
}

void WrapReportTextTest::bytesSplitOnlyBetweenCharacters()
{
    // 丂 (81 40) and 乗 (81 5C, a backslash) have second bytes below 127: a
    // byte above 126 does not mark a character's end.
    const QString text = u"a"_s + times(u"丂乗，"_s, 20);
    const QByteArray gbk = Gbk::encode(text);
    // This confirms the precondition that the bytes after 'a' are 81 40 81 5C.
    QCOMPARE(gbk.mid(1, 4), QByteArray("\x81\x40\x81\x5C"));
    for (int width : {7, 8, 9, 10, 11, 74}) {
        const QByteArray wrapped = WrapReportText(gbk, width);
        // A replacement character would mean a break landed between the two bytes of one
        // character.
        QVERIFY2(!Gbk::decode(wrapped).contains(QChar::ReplacementCharacter), qPrintable(QString::number(width)));
        QCOMPARE(Gbk::decode(wrapped).remove(u"\r\n"_s), text);
        // The QString and byte overloads must break at the same places.
        QCOMPARE(WrapReportText(text, width), Gbk::decode(wrapped));
    }
}

// An appless main suffices because only string functions are exercised, with no widgets.
QTEST_APPLESS_MAIN(WrapReportTextTest)
#include "WrapReportTextTest.moc"
