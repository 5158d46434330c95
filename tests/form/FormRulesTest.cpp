/*
 * Table-driven checks of two decisions in FormRules: how a typed department compares with the
 * stored department list, and whether picking a department clears the doctor. Each _data slot
 * builds named rows that the matching slot fetches by column name and compares with one call.
 */
#include "FormRules.h"

#include <QTest>

using namespace Qt::StringLiterals;

class FormRulesTest : public QObject {
    Q_OBJECT

private slots:
    void typedDepartment_data();
    void typedDepartment();
    void pickClearsDoctor_data();
    void pickClearsDoctor();
};

void FormRulesTest::typedDepartment_data()
{
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    using enum FormRules::TypedDepartment;
    const QStringList two{u"内科"_s, u"外科"_s};
    // With no stored departments the answer is Nothing, whatever is typed. The enum goes through
    // an int column and is cast back when compared.
    QTest::newRow("no departments stored") << QStringList() << u"内科"_s << int(Nothing);
    QTest::newRow("stored") << two << u"外科"_s << int(FillFromList);
    QTest::newRow("stored, with spaces") << two << u" 外　科 "_s << int(FillFromList);
    QTest::newRow("not stored") << two << u"儿科"_s << int(ClearList);
    // Only a whole stored name counts, so a part of one such as 外 gives ClearList.
    QTest::newRow("part of a stored name") << two << u"外"_s << int(ClearList);
    // Empty input and input of spaces only both give FillFromList, the same answer as a stored
    // name.
    QTest::newRow("empty") << two << QString() << int(FillFromList);
    QTest::newRow("spaces only") << two << u"  "_s << int(FillFromList);
}

void FormRulesTest::typedDepartment()
{
    QFETCH(QStringList, departments);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QCOMPARE(int(FormRules::typedDepartment(departments, typed)), expected);
}

void FormRulesTest::pickClearsDoctor_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("clears");
    // A pick clears only when the form already held a department that differs from the pick. An
    // empty before never clears, and a typed unknown name before does.
    QTest::newRow("first pick on an empty form") << QString() << u"内科"_s << false;
    QTest::newRow("same department again") << u"内科"_s << u"内科"_s << false;
    QTest::newRow("another department") << u"内科"_s << u"外科"_s << true;
    QTest::newRow("a typed unknown before") << u"儿科"_s << u"内科"_s << true;
}

void FormRulesTest::pickClearsDoctor()
{
    QFETCH(QString, before);
    QFETCH(QString, picked);
    QFETCH(bool, clears);
    QCOMPARE(FormRules::pickClearsDoctor(before, picked), clears);
}

QTEST_GUILESS_MAIN(FormRulesTest)
#include "FormRulesTest.moc"
