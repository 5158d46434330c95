/*
 * Exercises the Password helpers through Qt Test. normalise must strip spaces and fold full-width
 * forms, and hash must produce a salted value that only its own password matches. matches must
 * accept both hashes and older clear values, and needsRehash must flag clear values and cheaper
 * hashes. Each _data slot builds a table that the slot of the same name reads row by row with
 * QFETCH. Refused values must still count as hashes, yet match nothing and never ask for a rehash.
 */
#include "Password.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Hashes of "abc" made by libsodium at our cost and at others.
const QString OursAbc =
    u"$argon2id$v=19$m=19456,t=2,p=1$ScvhkqlvhG/uPb60+fkeyA$Z5UMeLRRT+5IH5RQvvbRYcFsajQf51Cxgue8gw6uIww"_s;
// Lower memory and fewer passes than OursAbc, so it is expected to be accepted and flagged for
// rehash.
const QString CheaperAbc =
    u"$argon2id$v=19$m=8192,t=1,p=1$oytLJj1sw0MSAgVcXoilcg$0JLZO6ksRSm/Xt0aY2LgeOfttN+tbIhvkOfFhbIcL/o"_s;
// Costlier than ours in passes only, so it is expected to be refused.
const QString ThreePassesAbc =
    u"$argon2id$v=19$m=19456,t=3,p=1$AG2yN6qFOLeZwsg04GZFdw$iDs88MsVGtkbYrX1Dww2MMJI2D+EotLlbxPSviy5vlE"_s;
const QString TwiceTheMemoryAbc =
    u"$argon2id$v=19$m=38912,t=2,p=1$sbk+lmwmrc6PyFIQ70i4RQ$8KNAAKFmq+9e787b3e+vU1yWOKRFJk3WN5N3Zji8/wM"_s;

// Copies OursAbc and swaps only its cost segment, keeping the salt and hash of "abc"; for example
// withCost("m=8,t=1,p=1") gives the same text with m=8,t=1,p=1 in place of our cost.
QString withCost(const QString &cost)
{
    return QString(OursAbc).replace(u"m=19456,t=2,p=1"_s, cost);
}

} // namespace

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void normalise_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"abc123"_s << u"abc123"_s;
        QTest::newRow("spaces anywhere") << u" ab c "_s << u"abc"_s;
        // U+3000 counts as a space and is removed like an ASCII one.
        QTest::newRow("ideographic space") << u"ab\u3000c"_s << u"abc"_s;
        QTest::newRow("full-width letters and digits") << u"ＡＢｃ１２"_s << u"ABc12"_s;
        QTest::newRow("full-width punctuation") << u"ａ！～"_s << u"a!~"_s;
        // Only the space goes; the Chinese characters pass through unchanged.
        QTest::newRow("Chinese stays") << u"密 码"_s << u"密码"_s;
    }
    void normalise()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(Password::normalise(typed), expected);
    }

    void hashVerifies()
    {
        const QString stored = Password::hash(u"密码abc"_s);
        QVERIFY(Password::isHash(stored));
        // The stored form must not carry the clear password.
        QVERIFY(!stored.contains(u"密码"_s));
        QVERIFY(Password::matches(stored, u"密码abc"_s));
        QVERIFY(!Password::matches(stored, u"密码abd"_s));
        // Empty input never matches a real hash.
        QVERIFY(!Password::matches(stored, QString()));
        // A fresh hash is already at our cost, so nothing asks to replace it.
        QVERIFY(!Password::needsRehash(stored));
        // Salted: the same password never gives the same stored text.
        QVERIFY(Password::hash(u"密码abc"_s) != stored);
    }

    void storedValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("rehash");
        // An empty stored value means no password, so only empty input is accepted and there is
        // nothing to upgrade.
        QTest::newRow("no password, empty") << QString() << QString() << true << false;
        QTest::newRow("no password, something typed") << QString() << u"x"_s << false << false;
        QTest::newRow("old clear value") << u"abc"_s << u"abc"_s << true << true;
        // The stored clear value is full-width yet matches the typed "abc", so it is expected to
        // be compared as if normalised.
        QTest::newRow("old clear value, full-width") << u"ａｂｃ"_s << u"abc"_s << true << true;
        QTest::newRow("old clear value, wrong") << u"abc"_s << u"abd"_s << false << true;
        // A dollar sign alone does not make a value a hash: it stays a clear value and still asks
        // for a rehash.
        QTest::newRow("old clear value with a dollar") << u"ab$c"_s << u"ab$c"_s << true << true;
        QTest::newRow("hash at our cost") << OursAbc << u"abc"_s << true << false;
        QTest::newRow("hash at our cost, wrong") << OursAbc << u"abd"_s << false << false;
        // Made by an older, cheaper setting: still accepted, and replaced at login.
        QTest::newRow("hash cheaper than ours") << CheaperAbc << u"abc"_s << true << true;
    }
    void storedValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, rehash);
        // Typed text goes through normalise first, as at a login, so each row holds raw input.
        QCOMPARE(Password::matches(stored, Password::normalise(typed)), accepted);
        QCOMPARE(Password::needsRehash(stored), rehash);
    }

    // Hashes that would cost more than ours to check, and values that look like
    // a damaged hash: no text matches them, not even the right password or the
    // value itself typed in, and no check runs argon2 at the cost they name.
    void refusedStoredValues_data()
    {
        QTest::addColumn<QString>("stored");
        const QString prefix = u"$argon2id$v=19$m=19456,t=2,p=1$"_s;
        QTest::newRow("one pass more, right password") << ThreePassesAbc;
        QTest::newRow("twice the memory, right password") << TwiceTheMemoryAbc;
        QTest::newRow("memory 1 GiB") << withCost(u"m=1048576,t=2,p=1"_s);
        // Sizes at or past 32 bits must be refused rather than wrapped into a small cost.
        QTest::newRow("memory 4 TiB") << withCost(u"m=4294967295,t=2,p=1"_s);
        QTest::newRow("memory past 32 bits") << withCost(u"m=4294967296,t=2,p=1"_s);
        QTest::newRow("200 passes") << withCost(u"m=19456,t=200,p=1"_s);
        QTest::newRow("passes near 2^32, little memory") << withCost(u"m=8,t=4294967295,p=1"_s);
        QTest::newRow("passes past 2^64") << withCost(u"m=8,t=99999999999999999999999,p=1"_s);
        QTest::newRow("two lanes") << withCost(u"m=19456,t=2,p=2"_s);
        QTest::newRow("255 lanes") << withCost(u"m=19456,t=2,p=255"_s);
        // Doubles the start of the salt, so the value is no longer the length our cost produces.
        QTest::newRow("longer salt") << QString(OursAbc).replace(u"$ScvhkqlvhG/"_s, u"$ScvhkqlvhG/ScvhkqlvhG/"_s);
        QTest::newRow("longer hash") << OursAbc + u"Z5UMeLRRT+5IH5RQvvbRYcFsajQf51Cxgue8gw6uIww"_s;
        QTest::newRow("cost written with a sign") << withCost(u"m=+19456,t=2,p=1"_s);
        QTest::newRow("other version") << QString(OursAbc).replace(u"v=19"_s, u"v=16"_s);
        QTest::newRow("argon2i") << QString(OursAbc).replace(u"argon2id"_s, u"argon2i"_s);
        QTest::newRow("upper case name") << QString(OursAbc).replace(u"argon2id"_s, u"ARGON2ID"_s);
        // mid(1) drops the leading '$', so the value no longer starts with the algorithm marker.
        QTest::newRow("first character lost") << OursAbc.mid(1);
        QTest::newRow("last character lost") << OursAbc.chopped(1);
        QTest::newRow("letter lost from the name") << QString(OursAbc).replace(u"argon2id"_s, u"argn2id"_s);
        QTest::newRow("separator lost") << QString(OursAbc).replace(u"v=19$m="_s, u"v=19m="_s);
        QTest::newRow("hash part lost") << prefix + u"ScvhkqlvhG/uPb60+fkeyA"_s;
        QTest::newRow("name only") << u"$argon2"_s;
        QTest::newRow("leading space") << u" "_s + OursAbc;
        // mid(10) removes the 10 characters "$argon2id$", leaving text that starts at "v=19$".
        QTest::newRow("name lost, separators kept") << OursAbc.mid(10);
        QTest::newRow("character outside base64") << QString(OursAbc).replace(u"+5IH5"_s, u"!5IH5"_s);
    }
    void refusedStoredValues()
    {
        QFETCH(QString, stored);
        // Still classed as a hash, so it is never checked as a clear value that typing the value
        // itself, as on the next lines, would match.
        QVERIFY(Password::isHash(stored));
        QVERIFY(!Password::matches(stored, u"abc"_s));
        QVERIFY(!Password::matches(stored, Password::normalise(stored)));
        QVERIFY(!Password::matches(stored, QString()));
        // Nothing to replace it with: no login can succeed against it.
        QVERIFY(!Password::needsRehash(stored));
    }
};

QTEST_GUILESS_MAIN(PasswordTest)
#include "PasswordTest.moc"
