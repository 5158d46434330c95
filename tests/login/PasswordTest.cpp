#include "Password.h"

#include <QTest>

using namespace Qt::StringLiterals;

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void normalise_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"abc123"_s << u"abc123"_s;
        QTest::newRow("spaces anywhere") << u" ab c "_s << u"abc"_s;
        QTest::newRow("ideographic space") << u"ab\u3000c"_s << u"abc"_s;
        QTest::newRow("full-width letters and digits") << u"ＡＢｃ１２"_s << u"ABc12"_s;
        QTest::newRow("full-width punctuation") << u"ａ！～"_s << u"a!~"_s;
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
        QVERIFY(!stored.contains(u"密码"_s));
        QVERIFY(Password::matches(stored, u"密码abc"_s));
        QVERIFY(!Password::matches(stored, u"密码abd"_s));
        QVERIFY(!Password::matches(stored, QString()));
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
        QTest::newRow("no password, empty") << QString() << QString() << true << false;
        QTest::newRow("no password, something typed") << QString() << u"x"_s << false << false;
        QTest::newRow("old clear value") << u"abc"_s << u"abc"_s << true << true;
        QTest::newRow("old clear value, full-width") << u"ａｂｃ"_s << u"abc"_s << true << true;
        QTest::newRow("old clear value, wrong") << u"abc"_s << u"abd"_s << false << true;
    }
    void storedValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, rehash);
        QCOMPARE(Password::matches(stored, Password::normalise(typed)), accepted);
        QCOMPARE(Password::needsRehash(stored), rehash);
    }
};

QTEST_GUILESS_MAIN(PasswordTest)
#include "PasswordTest.moc"
