// Every condition operator on every kind of field, asked through the engine:
// small fields are answered by SQL, memo and byte fields in memory, and both
// must agree with what the operator means, on a file and on a server.
#include "RecordEngine.h"
#include "StoreUnderTest.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Op = Condition::Op;

class RecordConditionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void matches_data();
    void matches();
    void refused_data();
    void refused();

private:
    StoreUnderTest m_store;
    RecordEngine m_engine;
};

void RecordConditionsTest::initTestCase()
{
    if (m_store.serverMissing())
        QSKIP(qPrintable(PostgresCluster::missingMessage()));
    QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    const QString path = m_store.address(u"conditions"_s);
    QVERIFY(m_engine.Create(path, {
                                      {u"id"_s, FieldType::Integer, 0, true},
                                      {u"name"_s, FieldType::Text, 8, false},
                                      {u"flag"_s, FieldType::Logical, 0, false},
                                      {u"memo"_s, FieldType::Memo, 0, false},
                                      {u"when"_s, FieldType::DateTime, 0, false},
                                      {u"pic"_s, FieldType::Bytes, 0, false},
                                  }));
    QVERIFY(m_engine.Open(path));
    struct Row {
        QString name;
        bool flag;
        QString memo;
        QDateTime when;
        QByteArray pic;
    };
    const QList<Row> rows = {
        {u"b"_s, true, u"肝脏回声增强"_s, QDateTime(QDate(2024, 1, 1), QTime(10, 0)), "a"},
        {u"ab"_s, false, QString(), QDateTime(QDate(2024, 3, 5), QTime(8, 0)), "b"},
        {u"abc"_s, true, u"回声"_s, QDateTime(), QByteArray()},
        {QString(), false, u"胆囊"_s, QDateTime(QDate(2023, 12, 31), QTime(23, 59)), "a"},
    };
    for (const Row &r : rows) {
        QVERIFY(m_engine.AddBlankRecord());
        QVERIFY(m_engine.Write(u"id"_s, m_engine.RecordCount()));
        QVERIFY(m_engine.Write(u"name"_s, r.name));
        QVERIFY(m_engine.Write(u"flag"_s, r.flag));
        QVERIFY(m_engine.Write(u"memo"_s, r.memo));
        QVERIFY(m_engine.Write(u"when"_s, r.when));
        QVERIFY(m_engine.Write(u"pic"_s, r.pic));
    }
}

void RecordConditionsTest::matches_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Condition::Op>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QList<int>>("ids");

    // Numbers within 1e-7 are equal, on both sides of each comparison.
    QTest::newRow("number equal within tolerance") << u"id"_s << Op::Equal << QVariant(2.00000005) << QList<int>{2};
    QTest::newRow("number not equal within tolerance")
        << u"id"_s << Op::NotEqual << QVariant(1.99999995) << QList<int>{1, 3, 4};
    QTest::newRow("number less than an equal one") << u"id"_s << Op::Less << QVariant(2.00000005) << QList<int>{1};
    QTest::newRow("number up to an equal one")
        << u"id"_s << Op::LessOrEqual << QVariant(1.99999995) << QList<int>{1, 2};
    QTest::newRow("number greater than an equal one")
        << u"id"_s << Op::Greater << QVariant(1.99999995) << QList<int>{3, 4};
    QTest::newRow("number from an equal one")
        << u"id"_s << Op::GreaterOrEqual << QVariant(2.00000005) << QList<int>{2, 3, 4};
    // Whole numbers against a fraction.
    QTest::newRow("number equal to a fraction") << u"id"_s << Op::Equal << QVariant(2.5) << QList<int>{};
    QTest::newRow("number not equal to a fraction")
        << u"id"_s << Op::NotEqual << QVariant(2.5) << QList<int>{1, 2, 3, 4};
    QTest::newRow("number less than a fraction") << u"id"_s << Op::Less << QVariant(2.5) << QList<int>{1, 2};
    QTest::newRow("number up to a fraction") << u"id"_s << Op::LessOrEqual << QVariant(2.5) << QList<int>{1, 2};
    QTest::newRow("number greater than a fraction") << u"id"_s << Op::Greater << QVariant(2.5) << QList<int>{3, 4};
    QTest::newRow("number from a fraction") << u"id"_s << Op::GreaterOrEqual << QVariant(2.5) << QList<int>{3, 4};
    QTest::newRow("number below zero") << u"id"_s << Op::Greater << QVariant(-0.5) << QList<int>{1, 2, 3, 4};
    QTest::newRow("number against true") << u"id"_s << Op::Equal << QVariant(true) << QList<int>{1};
    QTest::newRow("number given as text") << u"id"_s << Op::Greater << QVariant(u"3"_s) << QList<int>{4};
    QTest::newRow("logical") << u"flag"_s << Op::Equal << QVariant(true) << QList<int>{1, 3};

    QTest::newRow("text equal") << u"name"_s << Op::Equal << QVariant(u"ab"_s) << QList<int>{2};
    QTest::newRow("text not equal") << u"name"_s << Op::NotEqual << QVariant(u"ab"_s) << QList<int>{1, 3, 4};
    QTest::newRow("text less") << u"name"_s << Op::Less << QVariant(u"abc"_s) << QList<int>{2, 4};
    QTest::newRow("text up to") << u"name"_s << Op::LessOrEqual << QVariant(u"abc"_s) << QList<int>{2, 3, 4};
    QTest::newRow("text greater") << u"name"_s << Op::Greater << QVariant(u"ab"_s) << QList<int>{1, 3};
    QTest::newRow("text from") << u"name"_s << Op::GreaterOrEqual << QVariant(u"b"_s) << QList<int>{1};
    QTest::newRow("text starts with") << u"name"_s << Op::StartsWith << QVariant(u"ab"_s) << QList<int>{2, 3};
    QTest::newRow("text contains") << u"name"_s << Op::Contains << QVariant(u"b"_s) << QList<int>{1, 2, 3};

    // Dates compare as dates; an empty date matches no comparison.
    QTest::newRow("date equal") << u"when"_s << Op::Equal << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 0)))
                                << QList<int>{2};
    QTest::newRow("date later") << u"when"_s << Op::Greater << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))
                                << QList<int>{1, 2};
    QTest::newRow("date earlier") << u"when"_s << Op::Less << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))
                                  << QList<int>{4};

    QTest::newRow("memo equal") << u"memo"_s << Op::Equal << QVariant(u"回声"_s) << QList<int>{3};
    QTest::newRow("memo not equal") << u"memo"_s << Op::NotEqual << QVariant(u"回声"_s) << QList<int>{1, 2, 4};
    QTest::newRow("memo greater") << u"memo"_s << Op::Greater << QVariant(u"肝脏"_s) << QList<int>{1, 4};
    QTest::newRow("memo up to") << u"memo"_s << Op::LessOrEqual << QVariant(u"回声"_s) << QList<int>{2, 3};
    QTest::newRow("memo starts with") << u"memo"_s << Op::StartsWith << QVariant(u"回声"_s) << QList<int>{3};
    QTest::newRow("memo contains") << u"memo"_s << Op::Contains << QVariant(u"回声"_s) << QList<int>{1, 3};

    QTest::newRow("bytes equal") << u"pic"_s << Op::Equal << QVariant(QByteArray("a")) << QList<int>{1, 4};
    QTest::newRow("bytes not equal") << u"pic"_s << Op::NotEqual << QVariant(QByteArray("a")) << QList<int>{2, 3};
    QTest::newRow("bytes have no order") << u"pic"_s << Op::Less << QVariant(QByteArray("b")) << QList<int>{2};
}

void RecordConditionsTest::matches()
{
    QFETCH(QString, field);
    QFETCH(Condition::Op, op);
    QFETCH(QVariant, value);
    QFETCH(QList<int>, ids);

    const Condition condition(field, op, value);
    QList<int> found;
    m_engine.GoFirst();
    while (m_engine.Find(condition)) {
        found.append(m_engine.Read(u"id"_s).toInt());
        if (!m_engine.Skip())
            break;
    }
    QCOMPARE(found, ids);
    QCOMPARE(m_engine.Count(condition), ids.size());
}

void RecordConditionsTest::refused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Condition::Op>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("text test on a number")
        << u"id"_s << Op::StartsWith << QVariant(1) << u"text test on a number field"_s;
    QTest::newRow("not a number") << u"flag"_s << Op::Equal << QVariant(u"ja"_s) << u"not a number: flag"_s;
    QTest::newRow("unknown field") << u"nope"_s << Op::Equal << QVariant(1) << u"no such field: nope"_s;
}

void RecordConditionsTest::refused()
{
    QFETCH(QString, field);
    QFETCH(Condition::Op, op);
    QFETCH(QVariant, value);
    QFETCH(QString, error);

    const Condition condition(field, op, value);
    m_engine.GoFirst();
    QVERIFY(!m_engine.Find(condition));
    QCOMPARE(m_engine.RecordNumber(), 1);
    QCOMPARE(m_engine.Count(condition), 0);
    QVERIFY(!m_engine.Delete(condition));
    QCOMPARE(m_engine.lastError(), error);
    QCOMPARE(m_engine.Count(), 4); // nothing marked
}

QTEST_GUILESS_MAIN(RecordConditionsTest)
#include "RecordConditionsTest.moc"
