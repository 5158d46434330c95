// The measurement blanks of report texts and the checks before filing: what
// counts as a blank, each rule and its switch, and no complaint about any
// report the composers write from one organ.
#include "ReportCheck.h"
#include "CodeAlphabet.h"
#include "FindingsComposer.h"
#include "ImpressionComposer.h"
#include "MeasurementBlanks.h"
#include "OrganCatalogue.h"
#include "SelectionState.h"

#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

class ReportCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void blanks_data();
    void blanks();
    void nextAndPrevious();
    void rules_data();
    void rules();
    void composedReportsPass_data();
    void composedReportsPass();
};

void ReportCheckTest::blanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("places");
    // places are the offsets where a number would go, right before the unit. In 大小mmXmm，, for
    // example, the two mm start at 2 and 5.
    QTest::newRow("size with two blanks") << u"大小mmXmm，"_s << QList<int>{2, 5};
    QTest::newRow("three of them") << u"mmXmmXmm"_s << QList<int>{0, 3, 6};
    // A unit with a number before it is filled, even with spaces between as in 内径 4 mm. Only 厚mm,
    // at offset 22, is still open.
    QTest::newRow("filled ones are no blanks") << u"大小30mmX2.5mm，内径 4 mm，厚mm"_s << QList<int>{22};
    QTest::newRow("full-width digits fill too") << u"厚３mm，深mm"_s << QList<int>{6};
    // cm/s, cm and ml take blanks as mm does, at 4, 10 and 14 here.
    QTest::newRow("velocity before mm and cm") << u"Vmaxcm/s，长cm，量ml"_s << QList<int>{4, 10, 14};
    // 次/分 and % take blanks. 射血分数65% is filled, so only 2 and 11 remain.
    QTest::newRow("heart rate and percent") << u"胎心次/分，狭窄程度约%，射血分数65%"_s << QList<int>{2, 11};
    // Here both 周 and 天 of 孕周天 are open, at 4 and 5, as is 天 after 月经第 at 10. The next row shows
    // that a number before 周 fills only the weeks.
    QTest::newRow("weeks and days") << u"相当于孕周天，月经第天"_s << QList<int>{4, 5, 10};
    QTest::newRow("weeks filled, days still open") << u"孕12周天"_s << QList<int>{4};
    QTest::newRow("周 and 天 as words") << u"病灶周边，停经孕周，周围，天然"_s << QList<int>{};
    // A dash-joined range, with whole or decimal numbers, counts as filled.
    QTest::newRow("a range is a number") << u"宽2—5mm，参考值3.2—4.2mm"_s << QList<int>{};
    QTest::newRow("the ratio has no unit") << u"脐动脉血流S/D=。"_s << QList<int>{};
    // Offsets count the newline: 胆总管 takes 0 to 2 and the newline takes 3, so mm starts at 4.
    QTest::newRow("blank at a line start") << u"胆总管\nmm"_s << QList<int>{4};
}

void ReportCheckTest::blanks()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, places);
    QCOMPARE(MeasurementBlanks::find(text), places);
}

void ReportCheckTest::nextAndPrevious()
{
    const QString text = u"大小mmXmm，厚mm"_s; // blanks at 2, 5 and 9
    QCOMPARE(MeasurementBlanks::next(text, 0), 2);
    QCOMPARE(MeasurementBlanks::next(text, 2), 5); // from a blank, on to the next
    QCOMPARE(MeasurementBlanks::next(text, 7), 9);
    // next only looks strictly after the given position, so from the last blank at 9 it returns
    // -1. An empty text also gives -1.
    QCOMPARE(MeasurementBlanks::next(text, 9), -1);
    // previous only looks strictly before the given position. From 11, the end of this
    // 11-character text, it finds 9, and from the first blank at 2 it finds none.
    QCOMPARE(MeasurementBlanks::previous(text, 11), 9);
    QCOMPARE(MeasurementBlanks::previous(text, 5), 2);
    QCOMPARE(MeasurementBlanks::previous(text, 2), -1);
    QCOMPARE(MeasurementBlanks::next(QString(), 0), -1);
}

void ReportCheckTest::rules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("findings");
    QTest::addColumn<QString>("impression");
    QTest::addColumn<QStringList>("problems");

    // A complete findings sentence with its number filled in. The rows below reuse it so that each
    // one differs in a single thing.
    const QString liver = u"肝脏形态大小正常，左叶前后径120mm。"_s;
    QTest::newRow("nothing to say") << u"王小明"_s << u"男"_s << liver << u"肝未见明显异常声像。"_s << QStringList();
    QTest::newRow("blanks left")
        << u"王小明"_s << u"男"_s << u"肝脏左叶前后径mm，右叶最大斜径mm。"_s << u"肝未见明显异常声像。"_s
        << QStringList{u"超声所见中还有2处测量值没有填写。"_s};
    QTest::newRow("described, not concluded")
        << u"王小明"_s << u"男"_s << liver + u"胆囊形态大小正常。右肾大小正常。"_s << u"肝未见明显异常声像。"_s
        << QStringList{u"超声所见描述了胆囊、肾，超声提示中却没有相应的结论。"_s};
    QTest::newRow("concluded, not described")
        << u"王小明"_s << u"女"_s << liver << u"1、脂肪肝。\n2、甲状腺结节。"_s
        << QStringList{u"超声提示有甲状腺的结论，超声所见中却没有相应的描述。"_s};
    QTest::newRow("a man with a uterus and a pregnancy")
        << u"王小明"_s << u"男"_s << u"子宫前位，大小正常。"_s << u"宫内早孕。"_s
        << QStringList{u"性别为“男”，报告中却写有子宫、妊娠。"_s};
    QTest::newRow("a woman with a prostate")
        << u"李红"_s << u"女"_s << u"前列腺形态规则。"_s << u"前列腺未见明显异常声像。"_s
        << QStringList{u"性别为“女”，报告中却写有前列腺。"_s};
    // With no sex given, the sex rule has nothing to compare, so a prostate and a uterus together
    // pass.
    QTest::newRow("no sex given, nothing to compare")
        << u"李红"_s << QString() << u"前列腺形态规则。子宫前位。"_s << u"前列腺、子宫未见明显异常声像。"_s << QStringList();
    // A name made only of half-width and full-width spaces counts as not filled.
    QTest::newRow("no name") << u" 　"_s << u"男"_s << liver << u"肝未见明显异常声像。"_s << QStringList{u"姓名没有填写。"_s};
    // The findings are split into a 胎儿： part and a 母体： part. With the fetal part present and the
    // liver of the mother's part concluded, no problem is reported.
    QTest::newRow("fetal organs are not the mother's")
        << u"李红"_s << u"女"_s
        << u"胎儿：\n宫内可见1个胎儿，双顶径90mm。\n\n母体：\n肝脏形态大小正常，左叶前后径120mm。"_s
        << u"单胎头位晚孕。肝未见明显异常声像。"_s << QStringList();
    // An empty name and an empty impression, together with an unfilled blank and a uterus for a
    // man, set off all four rules at once.
    QTest::newRow("all at once, in the rules' order")
        << QString() << u"男"_s << u"子宫前位，内膜厚mm。"_s << QString()
        << QStringList{u"超声所见中还有1处测量值没有填写。"_s, u"超声所见描述了子宫，超声提示中却没有相应的结论。"_s,
                       u"性别为“男”，报告中却写有子宫。"_s, u"姓名没有填写。"_s};
}

void ReportCheckTest::rules()
{
    QFETCH(QString, name);
    QFETCH(QString, sex);
    QFETCH(QString, findings);
    QFETCH(QString, impression);
    QFETCH(QStringList, problems);
    const ReportCheck::Form form{name, sex, findings, impression};
    QCOMPARE(ReportCheck::problems(form), problems);
    // Each rule switched off takes its own problem away and no other.
    const QString kinds[] = {u"测量值"_s, u"相应的"_s, u"性别"_s, u"姓名"_s};
    for (int off = 0; off < 4; ++off) {
        ReportCheck::Rules rules;
        // Indexing by off picks a switch and its phrase together.
        bool *switches[] = {&rules.blanks, &rules.pairing, &rules.sex, &rules.name};
        *switches[off] = false;
        QStringList expected;
        for (const QString &problem : problems) {
            if (!problem.contains(kinds[off]))
                expected.append(problem);
        }
        QCOMPARE(ReportCheck::problems(form, rules), expected);
    }
}

void ReportCheckTest::composedReportsPass_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QStringList>("expected");
    // Each organ gets one normal row plus one row per disease, and each disease is selected alone
    // by the code CodeAlphabet::codeFor gives for its place, counting from 1.
    for (const Organ &organ : OrganCatalogue::organs()) {
        QTest::addRow("%s normal", qPrintable(organ.caption)) << organ.number << QString() << QStringList();
        for (int i = 1; i <= organ.diseases.size(); ++i) {
            const QString code(CodeAlphabet::codeFor(i));
            // 肝内胆管扩张 alone has no impression phrase: "快速结论" writes
            // nothing for it, and the check says so.
            const QStringList expected = organ.number == 1 && code == u"j"
                ? QStringList{u"超声所见描述了肝脏，超声提示中却没有相应的结论。"_s} : QStringList();
            QTest::addRow("%s %s", qPrintable(organ.caption), qPrintable(code)) << organ.number << code << expected;
        }
    }
}

// Whatever "快速描述" and "快速结论" write for one organ, the two texts answer
// each other.
void ReportCheckTest::composedReportsPass()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QStringList, expected);
    // The blanks and sex rules are off because composed texts keep their measurement blanks and
    // the form gives no sex. Only pairing and the name are checked, and a name is supplied.
    ReportCheck::Rules rules;
    rules.blanks = false;
    rules.sex = false;
    // Alone, and beside a normal stomach so that the lines meet the closing sentence.
    for (const bool withStomach : {false, true}) {
        SelectionState state;
        state.setOrgan(organ, true, codes);
        // Organ 7 is not added a second time when it is the organ under test.
        if (withStomach && organ != 7)
            state.setOrgan(7, true, {});
        const ReportCheck::Form form{u"王小明"_s, {}, FindingsComposer::composeFindings(state),
                                     ImpressionComposer::composeImpression(state)};
        const QStringList problems = ReportCheck::problems(form, rules);
        // On failure the message shows the problems and both texts.
        QVERIFY2(problems == expected,
                 qPrintable(problems.join(u' ') + u"\n所见："_s + form.findings + u"\n提示："_s + form.impression));
    }
}

QTEST_GUILESS_MAIN(ReportCheckTest)
#include "ReportCheckTest.moc"
