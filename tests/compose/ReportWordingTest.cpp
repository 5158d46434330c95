// A department's own wording: own findings composed like built-in codes in
// the findings and the numbered impression, rewritten normal sentences, the
// selection keeping own codes when the list changes, and the exchange file.
#include "ReportWording.h"
#include "CodeAlphabet.h"
#include "FindingsComposer.h"
#include "ImpressionComposer.h"
#include "OrganCatalogue.h"
#include "OrganNumber.h"
#include "PreparedSelection.h"
#include "ReportTemplates.h"

#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace OrganNumber;

namespace {

// Ends the findings unless the last text brings its own CDFI sentence, as the 胆囊 row shows.
const QString closing = u"CDFI：上述脏器未探及异常血流信号。"_s;

// A department's findings on a few organs.
ReportWording departmentWording()
{
    ReportWording w;
    // Entries are name, findings sentence, impression. 肝周积液's findings lack a final full stop and
    // its impression has one; the expected texts show a single 。 either way.
    w.setOwnFindings(Liver, {{u"肝内强光点"_s, u"肝内见散在强回声光点，后方无声影。"_s, u"肝内强光点"_s},
                             {u"肝周积液"_s, u"肝周见液性暗区，深约mm"_s, u"肝周积液。"_s}});
    w.setOwnFindings(Gallbladder, {{u"胆固醇结晶"_s, u"囊壁见多个彗尾样强回声，CDFI其内未见血流信号。"_s, u"胆囊壁胆固醇结晶"_s}});
    // Both kidneys and both testes get the same finding, so paired organs can be composed
    // together.
    for (int kidney : {RightKidney, LeftKidney})
        w.setOwnFindings(kidney, {{u"肾周积液"_s, u"肾周见液性暗区，深约mm。"_s, u"肾周积液"_s}});
    for (int testis : {RightTestis, LeftTestis})
        w.setOwnFindings(testis, {{u"睾丸微石症"_s, u"睾丸内见多个点状强回声。"_s, u"睾丸微石症"_s}});
    return w;
}

// "肝脏:a#1 胆囊" ticks 肝脏 with code a and its second own finding, and 胆囊 normal.
SelectionState selectionWithOwn(const QString &spec, const ReportWording &wording)
{
    SelectionState state;
    // Every organ's own-finding count is set before any organ is ticked, so the own codes appended
    // below fall within each list.
    for (int organ = 1; organ <= OrganCount; ++organ)
        state.setOwnFindings(organ, int(wording.ownFindings(organ).size()));
    for (const QString &item : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        const int organ = organNumber(parts.at(0));
        QString codes;
        const QStringList pieces = parts.value(1).split(u'#');
        codes = pieces.at(0);
        // Each #n appends ownCode for the organ's n-th own finding, counted from 0.
        for (const QString &own : pieces.mid(1))
            codes += ReportWording::ownCode(organ, own.toInt());
        // An item without a colon gives empty codes and ticks the organ with no disease.
        state.setOrgan(organ, true, codes);
    }
    return state;
}

} // namespace

class ReportWordingTest : public QObject
{
    Q_OBJECT

private slots:
    void ownFindingsCompose_data();
    void ownFindingsCompose();
    void builtInTextsStayAsTheyWere_data();
    void builtInTextsStayAsTheyWere();
    void rewrittenNormalSentence();
    void normalSentenceNames();
    void ownCodesFollowTheirFindings();
    void panelListsOwnFindingsAfterBuiltIn();
    void exchangeFileRoundTrip();
    void badExchangeFileIsRefused_data();
    void badExchangeFileIsRefused();
};

void ReportWordingTest::ownFindingsCompose_data()
{
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("findings");
    QTest::addColumn<QString>("impression");

    // The own sentence takes the place of the prepared sentence's final full stop: …胆总管内径mm，肝内见….
    QTest::newRow("own finding alone joins the organ's finished sentence")
        << u"肝脏:#0"_s
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm，肝内见散在强回声光点，后方无声影。"_s + closing
        << u"1、肝内强光点。\r\n"_s;
    // Code a writes 脂肪肝's liver text; the own finding follows it, and the impression joins them
    // with 伴.
    QTest::newRow("beside a built-in code, after its text")
        << u"肝脏:a#1"_s
        << u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑，边缘稍钝，实质回声细密增强，远场回声衰减，肝内管状结构欠清晰，门脉主干内径mm，胆总管内径mm，肝周见液性暗区，深约mm。"_s + closing
        << u"1、脂肪肝伴肝周积液。\r\n"_s;
    QTest::newRow("two own findings in the list's order, not the ticking order")
        << u"肝脏:#1#0"_s
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm，肝内见散在强回声光点，后方无声影，肝周见液性暗区，深约mm。"_s + closing
        << u"1、肝内强光点伴肝周积液。\r\n"_s;
    QTest::newRow("numbered among built-in lines and the closing sentence")
        << u"肝脏:#0 胆囊:e 脾脏"_s
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm，肝内见散在强回声光点，后方无声影。"
           u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，胆囊内见一强回声团伴声影，大小mmXmm，随体位移动。"
           u"脾脏形态大小正常，厚径mm,长径mm，实质回声均匀，脾门处脾静脉内径未见增宽。"_s + closing
        << u"1、肝内强光点。\r\n2、胆囊结石。\r\n3、脾未见明显异常声像。"_s;
    QTest::newRow("a sentence with its own CDFI asks for no closing statement")
        << u"胆囊:#0"_s
        << u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，囊腔内未见异常回声。囊壁见多个彗尾样强回声，CDFI其内未见血流信号。"_s
        << u"1、胆囊壁胆固醇结晶。\r\n"_s;
    QTest::newRow("kidney: before the ureter, side word in front of the phrase")
        << u"右肾:#0 左肾"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离，肾周见液性暗区，深约mm。右输尿管无扩张。"
           u"左肾形态大小正常，轮廓光滑规整，皮质髓质界限清晰，实质回声分布均匀，肾窦未见分离。左输尿管无扩张。"_s + closing
        << u"1、右肾周积液。\r\n2、左肾双输尿管未见明显异常声像。"_s;
    QTest::newRow("the same own finding on both testes: one text with 双")
        << u"右睾丸:#0 左睾丸:#0"_s
        << u"双侧睾丸大小形态正常，包膜完整，实质回声细密均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声，睾丸内见多个点状强回声。"_s + closing
        << u"1、双睾丸微石症。\r\n"_s;
}

void ReportWordingTest::ownFindingsCompose()
{
    QFETCH(QString, ticked);
    QFETCH(QString, findings);
    QFETCH(QString, impression);
    const ReportWording wording = departmentWording();
    const SelectionState state = selectionWithOwn(ticked, wording);
    QCOMPARE(FindingsComposer::composeFindings(state, wording), findings);
    QCOMPARE(ImpressionComposer::composeImpression(state, wording), impression);
}

void ReportWordingTest::builtInTextsStayAsTheyWere_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    for (const Organ &organ : OrganCatalogue::organs()) {
        // Codes 1 to the disease count go through CodeAlphabet::codeFor, giving one row per
        // built-in disease of each catalogue organ.
        for (int i = 1; i <= organ.diseases.size(); ++i) {
            const QString code(CodeAlphabet::codeFor(i));
            QTest::addRow("%s %s", qPrintable(organ.caption), qPrintable(code)) << organ.number << code;
        }
    }
}

// Own findings on every organ and every normal sentence rewritten: an organ
// ticked with built-in codes only writes what it wrote before.
void ReportWordingTest::builtInTextsStayAsTheyWere()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    ReportWording full;
    for (int n = 1; n <= OrganCount; ++n) {
        // Organs with no room for own findings are skipped.
        if (ReportWording::capacity(n) > 0)
            full.setOwnFindings(n, {{u"自定义"_s, u"自定义所见。"_s, u"自定义提示"_s}});
    }
    for (int i = 0; i < NormalSentences::Count; ++i)
        full.setNormalSentence(NormalSentences::Name(i), u"改写的正常描述。"_s);
    SelectionState plain;
    plain.setOrgan(organ, true, codes);
    // withOwn differs only by the own-finding count, and its codes are all built-in, so both
    // compositions must equal the plain one composed without a wording.
    SelectionState withOwn = plain;
    withOwn.setOwnFindings(organ, 1);
    QCOMPARE(FindingsComposer::composeFindings(withOwn, full), FindingsComposer::composeFindings(plain));
    QCOMPARE(ImpressionComposer::composeImpression(withOwn, full), ImpressionComposer::composeImpression(plain));
}

void ReportWordingTest::rewrittenNormalSentence()
{
    ReportWording w;
    w.setNormalSentence(NormalSentences::Liver, u"肝脏大小形态正常，包膜光整。"_s);
    QVERIFY(w.isRewritten(NormalSentences::Liver));
    // preparedSelection ticks 肝脏 and 胆囊 without diseases; 肝脏 uses the rewrite while 胆囊 keeps its
    // NormalSentences::text.
    QCOMPARE(FindingsComposer::composeFindings(preparedSelection(u"肝脏 胆囊"_s), w),
             u"肝脏大小形态正常，包膜光整。"_s + NormalSentences::text(NormalSentences::Gallbladder) + closing);
    // The prepared sentence is untouched, and writing it back is no rewriting.
    QCOMPARE(NormalSentences::text(NormalSentences::Liver),
             u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm。"_s);
    w.setNormalSentence(NormalSentences::Liver, NormalSentences::text(NormalSentences::Liver));
    QVERIFY(!w.isRewritten(NormalSentences::Liver));
    // With the only rewrite undone, the wording holds nothing.
    QVERIFY(w.isEmpty());
}

void ReportWordingTest::normalSentenceNames()
{
    for (int i = 0; i < NormalSentences::Count; ++i) {
        const auto name = NormalSentences::Name(i);
        // key and fromKey must round-trip each name, and every organ a sentence names must list
        // that sentence back.
        QCOMPARE(NormalSentences::fromKey(NormalSentences::key(name)), name);
        QVERIFY(!NormalSentences::label(name).isEmpty());
        for (int organ : NormalSentences::organsOf(name))
            QVERIFY(NormalSentences::sentencesOf(organ).contains(name));
    }
    // Every organ has a sentence for being ticked without diseases.
    for (const Organ &organ : OrganCatalogue::organs())
        QVERIFY2(!NormalSentences::sentencesOf(organ.number).isEmpty(), qPrintable(organ.caption));
    // RightKidney lists the shared both-kidneys sentence first, then its own.
    QCOMPARE(NormalSentences::sentencesOf(RightKidney),
             (QList<NormalSentences::Name>{NormalSentences::KidneysBoth, NormalSentences::RightKidney}));
}

void ReportWordingTest::ownCodesFollowTheirFindings()
{
    // 胆囊 has 13 built-in diseases: own findings take "n", "o", "p".
    SelectionState state;
    state.setOwnFindings(Gallbladder, 3);
    state.setOrgan(Gallbladder, true, u"aop"_s);
    QCOMPARE(state.codes().text(Gallbladder), u"aop"_s);
    // The list is reordered: the third comes first, the first goes.
    state.setOwnFindings(Gallbladder, 2, {-1, 1, 0});
    QCOMPARE(state.codes().text(Gallbladder), u"aon"_s);
    QCOMPARE(state.captionColour(Gallbladder), CaptionColour::Blue);
    // The list shrinks: codes past it are dropped, built-in ones stay.
    state.setOwnFindings(Gallbladder, 0);
    // Count 0 drops the own code, leaving the built-in a.
    QCOMPARE(state.codes().text(Gallbladder), u"a"_s);
    QVERIFY(state.isTicked(Gallbladder));
    // An organ whose only codes go keeps its tick and turns black.
    state.setOwnFindings(Liver, 1);
    state.setOrgan(Liver, true, QString(ReportWording::ownCode(Liver, 0)));
    state.setOwnFindings(Liver, 0);
    QVERIFY(state.codes().text(Liver).isEmpty());
    QVERIFY(state.isTicked(Liver));
    QCOMPARE(state.captionColour(Liver), CaptionColour::Black);
}

void ReportWordingTest::panelListsOwnFindingsAfterBuiltIn()
{
    SelectionState state;
    state.setOwnFindings(Appendix, 2);
    // Appendix's built-in list plus 2 own findings gives 6 rows.
    QCOMPARE(state.listLength(Appendix), 6);
    QVERIFY(state.openPanel(Appendix));
    QCOMPARE(state.panelTicks().size(), 6);
    // toggleDisease counts rows from 1: row 6 is the last, the second own finding, whose code is
    // ownCode(Appendix, 1).
    state.toggleDisease(6, true);
    QCOMPARE(state.codes().text(Appendix), QString(ReportWording::ownCode(Appendix, 1)));
    // The list loses the ticked finding while the panel shows it.
    state.setOwnFindings(Appendix, 1);
    // With the list down to 5, the ticked sixth row is gone and the panel's five ticks are all
    // false.
    QCOMPARE(state.panelTicks(), (QList<bool>{false, false, false, false, false}));
    QVERIFY(state.codes().text(Appendix).isEmpty());
    // Organs without a list take none.
    state.setOwnFindings(Ovulation, 3);
    QCOMPARE(state.listLength(Ovulation), 0);
    QCOMPARE(ReportWording::capacity(Ovulation), 0);
    // 肝脏's capacity is what the code alphabet has left after its 21 built-in codes.
    QCOMPARE(ReportWording::capacity(Liver), CodeAlphabet::Size - 21);
}

void ReportWordingTest::exchangeFileRoundTrip()
{
    ReportTemplates templates;
    templates.wording = departmentWording();
    // Line ends in memory are \r\n.
    templates.wording.setNormalSentence(NormalSentences::Carotid, u"双侧颈动脉未见异常。\r\n"_s);
    templates.phrases = {{ReportTemplates::General, PhraseBox::Remarks, u"建议三个月后复查。\r\n如有不适随诊。"_s},
                         {Liver, PhraseBox::Findings, u"肝内见多个强回声光点。"_s},
                         {Liver, PhraseBox::Impression, u"肝内钙化灶"_s}};
    const QByteArray file = templates.toJson();
    // General phrases are written with organ 通用, not a number.
    QVERIFY(file.contains("\"organ\": \"通用\""));
    QString error;
    const std::optional<ReportTemplates> read = ReportTemplates::fromJson(file, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, templates);
    // Lone line feeds, as an editor may save them, come back as the report's "\r\n".
    const QByteArray unix = QByteArray(file).replace("\\r\\n", "\\n");
    QCOMPARE(ReportTemplates::fromJson(unix, &error), std::optional(templates));
}

void ReportWordingTest::badExchangeFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    // A valid start, so each row built on it fails only on the part it adds.
    const QByteArray head = R"({"format": "chengying-report-templates", "version": 1, )";
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << u"不是有效的JSON"_s;
    QTest::newRow("another file") << QByteArray(R"({"phrases": []})") << u"这不是报告模板文件"_s;
    QTest::newRow("a later version") << QByteArray(R"({"format": "chengying-report-templates", "version": 2})")
                                     << u"版本（2）"_s;
    QTest::newRow("phrases not a list") << head + R"("phrases": {}})" << u"“phrases”应是一个列表"_s;
    QTest::newRow("phrase without text")
        << head + R"("phrases": [{"organ": "肝脏", "box": "超声所见"}]})" << u"第1条常用语：应有organ"_s;
    QTest::newRow("unknown organ")
        << head + R"("phrases": [{"organ": "肝脏", "box": "备注", "text": "甲"}, {"organ": "大脑", "box": "备注", "text": "乙"}]})"
        << u"第2条常用语：器官“大脑”不在器官表中"_s;
    QTest::newRow("unknown box")
        << head + R"("phrases": [{"organ": "通用", "box": "姓名", "text": "甲"}]})" << u"“姓名”不是报告框"_s;
    QTest::newRow("empty phrase")
        << head + R"("phrases": [{"organ": "通用", "box": "备注", "text": "  \r\n"}]})" << u"常用语的内容是空的"_s;
    QTest::newRow("finding on an organ without a list")
        << head + R"("findings": [{"organ": "测排卵", "name": "甲", "findings": "乙", "impression": "丙"}]})"
        << u"第1条自定义疾病：此器官没有疾病列表"_s;
    QTest::newRow("finding named like a built-in disease")
        << head + R"("findings": [{"organ": "肝脏", "name": "脂肪肝", "findings": "乙", "impression": "丙"}]})"
        << u"“脂肪肝”已是肝脏的内置疾病"_s;
    QTest::newRow("the same finding twice")
        << head + R"("findings": [{"organ": "胃", "name": "甲", "findings": "乙", "impression": ""}, {"organ": "胃", "name": "甲", "findings": "乙", "impression": ""}]})"
        << u"第2条自定义疾病：胃已有名为“甲”的疾病"_s;
    QTest::newRow("finding with neither sentence")
        << head + R"("findings": [{"organ": "胃", "name": "甲", "findings": " ", "impression": ""}]})"
        << u"不能都是空的"_s;
    QTest::newRow("unknown normal sentence")
        << head + R"("normalSentences": [{"sentence": "brain", "text": "甲"}]})" << u"“brain”不是已知的正常描述"_s;
    QTest::newRow("empty normal sentence")
        << head + R"("normalSentences": [{"sentence": "liver", "text": ""}]})" << u"正常描述不能是空的"_s;
}

void ReportWordingTest::badExchangeFileIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QString said;
    // fromJson returns no value on failure, and the message only needs to contain the row's
    // fragment.
    QVERIFY(!ReportTemplates::fromJson(file, &said));
    QVERIFY2(said.contains(error), qPrintable(said));
}

QTEST_GUILESS_MAIN(ReportWordingTest)
#include "ReportWordingTest.moc"
