/*
 * Drives SelectionState through scripted user events and checks what the user would see
 * afterwards. run() turns each space-separated step word into one SelectionState call. rules()
 * replays a row's steps on a freshly constructed state, then compares the state with the row's
 * expected columns. joined(), codesText() and ticksText() flatten the state into plain strings by
 * walking OrganCatalogue::organs() in catalogue order. So expected strings list captions in that
 * order, not in the order the steps touched the organs. Each row starts from a default state, so
 * no row depends on another.
 */
#include "PreparedSelection.h"

#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace {

// Runs one user event written as a short word:
//   R肝脏 right click, L肝脏 left click, T3 / U3 tick / untick entry 3,
//   OK "确认并退出", CLR "清空所有项", RESET "清空选择", PAGE1 page button.
void run(SelectionState &state, const QString &step)
{
    // Whole-word commands are matched before the prefix checks. Otherwise RESET would fall into
    // the 'R' branch as a right click on an organ called ESET. For T and U the entry number is
    // read with toInt(), so a word with no digits after the letter reaches toggleDisease as entry
    // 0.
    if (step == u"OK")
        state.confirmPanel();
    else if (step == u"CLR")
        state.clearPanelOrgan();
    else if (step == u"RESET")
        state.resetOrganSelection();
    else if (step.startsWith(u"PAGE"))
        state.turnToPage(step.mid(4).toInt());
    else if (step.startsWith(u'R'))
        state.openPanel(organNumber(step.mid(1)));
    else if (step.startsWith(u'L'))
        state.leftClick(organNumber(step.mid(1)));
    else if (step.startsWith(u'T'))
        state.toggleDisease(step.mid(1).toInt(), true);
    else if (step.startsWith(u'U'))
        state.toggleDisease(step.mid(1).toInt(), false);
    else
        qFatal("unknown step %s", qPrintable(step));
}

// Collects the caption of every catalogued organ whose number satisfies predicate, separated by
// single spaces. When nothing matches it returns an empty string, which rows write as "" for
// nothing ticked or nothing blue. The auto parameter makes this an abbreviated function template,
// so each lambda in rules() gets its own instance.
QString joined(auto predicate)
{
    QStringList names;
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (predicate(organ.number))
            names.append(organ.caption);
    }
    return names.join(u' ');
}

// Builds caption=text for each organ whose code text is not empty, in catalogue order. After R肝脏
// T1 T3 the only pair is 肝脏=ac; organs without codes are left out rather than written as a bare
// caption=.
QString codesText(const SelectionState &state)
{
    QStringList parts;
    for (const Organ &organ : OrganCatalogue::organs()) {
        const QString text = state.codes().text(organ.number);
        if (!text.isEmpty())
            parts.append(organ.caption + u'=' + text);
    }
    return parts.join(u' ');
}

// Writes one character per entry of panelTicks(): '1' for ticked, '0' for not. The string is
// therefore as long as the open panel's list: 21 characters in the 肝脏 rows and 13 in the 胆囊 rows.
QString ticksText(const SelectionState &state)
{
    QString text;
    for (bool tick : state.panelTicks())
        text += tick ? u'1' : u'0';
    return text;
}

} // namespace

class SelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

void SelectionTest::rules_data()
{
    // Space-separated step words in run()'s vocabulary, applied from left to right.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("ticked");   // captions of ticked boxes
    QTest::addColumn<QString>("blue");     // captions drawn blue
    QTest::addColumn<QString>("codes");    // non-empty texts
    QTest::addColumn<QString>("panel");    // caption of the open panel's organ, "" when hidden
    QTest::addColumn<QString>("ticks");    // the panel's tick marks; "-" not checked
    // The value state.page() must report after the steps; it stays 0 unless a PAGE step ran while
    // no panel was open.
    QTest::addColumn<int>("page");

    // The ticked, blue and codes columns list organs in catalogue order, exactly as joined() and
    // codesText() produce them.
    QTest::newRow("right click opens the panel, unticked")
        << u"R肝脏"_s << u""_s << u""_s << u""_s << u"肝脏"_s << u"000000000000000000000"_s << 0;
    QTest::newRow("tick two diseases: codes in order, caption blue, box not yet ticked")
        << u"R肝脏 T1 T3"_s << u""_s << u"肝脏"_s << u"肝脏=ac"_s << u"肝脏"_s
        << u"101000000000000000000"_s << 0;
    QTest::newRow("confirm ticks the organ and hides the panel")
        << u"R肝脏 T1 T3 OK"_s << u"肝脏"_s << u"肝脏"_s << u"肝脏=ac"_s << u""_s << u"-"_s << 0;
    QTest::newRow("untick one: the other code keeps its place")
        << u"R肝脏 T1 T3 U1"_s << u""_s << u"肝脏"_s << u"肝脏=c"_s << u"肝脏"_s
        << u"001000000000000000000"_s << 0;
    // L肝脏 ticks the box first, so after both entries are unticked the organ stays ticked while its
    // caption is no longer blue.
    QTest::newRow("untick both: caption black, ticked state kept")
        << u"L肝脏 R肝脏 T1 T3 U1 U3"_s << u"肝脏"_s << u""_s << u""_s << u"肝脏"_s
        << u"000000000000000000000"_s << 0;
    QTest::newRow("ticking the same disease twice keeps one code")
        << u"R胆囊 T5 T5 OK"_s << u"胆囊"_s << u"胆囊"_s << u"胆囊=e"_s << u""_s << u"-"_s << 0;
    // Codes keep tick order (T5 then T1 gives ea), while the panel's ticks show positions, so
    // entries 1 and 5 read as 1000100000000.
    QTest::newRow("reopening shows the recorded ticks")
        << u"R胆囊 T5 T1 OK R胆囊"_s << u"胆囊"_s << u"胆囊"_s << u"胆囊=ea"_s << u"胆囊"_s
        << u"1000100000000"_s << 0;
    QTest::newRow("confirm with nothing ticked leaves an unticked organ unticked")
        << u"R胆囊 OK"_s << u""_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    QTest::newRow("confirm with nothing ticked leaves a ticked organ ticked")
        << u"L胆囊 R胆囊 OK"_s << u"胆囊"_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    QTest::newRow("right click while the panel is open does nothing")
        << u"R胆囊 T1 R胰腺"_s << u""_s << u"胆囊"_s << u"胆囊=a"_s << u"胆囊"_s
        << u"1000000000000"_s << 0;
    QTest::newRow("page buttons do nothing while the panel is open")
        << u"R胆囊 PAGE1"_s << u""_s << u""_s << u""_s << u"胆囊"_s << u"-"_s << 0;
    QTest::newRow("page buttons turn while the panel is hidden")
        << u"PAGE1"_s << u""_s << u""_s << u""_s << u""_s << u"-"_s << 1;
    QTest::newRow("right click on organs without a list does nothing")
        << u"R测排卵 R腹腔积液 R胸腔积液"_s << u""_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    // The final L胆囊 unticks the organ the panel shows. Its codes and the panel's ticks are
    // emptied, yet the panel stays open on 胆囊.
    QTest::newRow("left click unticking the panel organ releases it, panel stays")
        << u"L胆囊 R胆囊 T1 T2 L胆囊"_s << u""_s << u""_s << u""_s << u"胆囊"_s
        << u"0000000000000"_s << 0;
    QTest::newRow("unticking another organ leaves the panel alone")
        << u"R胆囊 T1 OK L肝脏 R胆囊 L肝脏"_s << u"胆囊"_s << u"胆囊"_s << u"胆囊=a"_s
        << u"胆囊"_s << u"1000000000000"_s << 0;
    QTest::newRow("clear all entries: text empty, caption black, box kept, panel open")
        << u"R胆囊 T1 T2 OK R胆囊 CLR"_s << u"胆囊"_s << u""_s << u""_s << u"胆囊"_s
        << u"0000000000000"_s << 0;
    // These rows cover the rules between 子宫 and the pregnancy stages, and between 测排卵 and the two
    // adnexa. Ticking one side clears the other, including its codes and any open panel of it.
    QTest::newRow("ticking 早孕 clears 子宫 with diseases")
        << u"R子宫 T4 OK L早孕"_s << u"早孕"_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    QTest::newRow("ticking 早早孕 clears 子宫 and the other stages")
        << u"L中晚孕 R中晚孕 T1 OK R子宫 T4 OK L早早孕"_s << u"早早孕"_s << u""_s << u""_s
        << u""_s << u"-"_s << 0;
    QTest::newRow("ticking 子宫 clears the stages and hides their panel")
        << u"L早孕 R早孕 T1 L子宫"_s << u"子宫"_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    QTest::newRow("ticking a stage leaves an open panel of another organ")
        << u"R肝脏 T1 L早中孕"_s << u"早中孕"_s << u"肝脏"_s << u"肝脏=a"_s << u"肝脏"_s
        << u"-"_s << 0;
    QTest::newRow("ticking 测排卵 hides the panel of 右附件 and empties it")
        << u"L左附件 R右附件 T1 T3 L测排卵"_s << u"测排卵"_s << u""_s << u""_s << u""_s
        << u"-"_s << 0;
    QTest::newRow("ticking an adnexa unticks 测排卵")
        << u"L测排卵 L左附件"_s << u"左附件"_s << u""_s << u""_s << u""_s << u"-"_s << 0;
    // Only a left-click tick applies those rules; confirming a panel does not, so 子宫 and 早孕 both
    // end up ticked.
    QTest::newRow("confirming 子宫 with diseases while 早孕 is ticked applies no rule")
        << u"L早孕 R子宫 T2 OK"_s << u"子宫 早孕"_s << u"子宫"_s << u"子宫=b"_s << u""_s
        << u"-"_s << 0;
    // The second L胸腔积液 unticks what the first ticked, so only 腹腔积液 remains ticked and blue.
    QTest::newRow("effusion boxes are blue while ticked")
        << u"L腹腔积液 L胸腔积液 L胸腔积液"_s << u"腹腔积液"_s << u"腹腔积液"_s << u""_s << u""_s
        << u"-"_s << 0;
    QTest::newRow("reset with the panel open clears everything")
        << u"L腹腔积液 R右肾 T5 OK R左肾 T1 RESET"_s << u""_s << u""_s << u""_s << u""_s << u"-"_s
        << 0;
    QTest::newRow("reset keeps the page")
        << u"PAGE1 L肠 RESET"_s << u""_s << u""_s << u""_s << u""_s << u"-"_s << 1;
    QTest::newRow("twin organs keep their own texts")
        << u"R右附件 T1 OK L左附件"_s << u"右附件 左附件"_s << u"右附件"_s << u"右附件=a"_s
        << u""_s << u"-"_s << 0;
}

void SelectionTest::rules()
{
    QFETCH(QString, steps);
    QFETCH(QString, ticked);
    QFETCH(QString, blue);
    QFETCH(QString, codes);
    QFETCH(QString, panel);
    QFETCH(QString, ticks);
    QFETCH(int, page);

    SelectionState state;
    // Empty parts are skipped, so doubled spaces in a row's steps do nothing.
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts))
        run(state, step);

    QCOMPARE(joined([&](int n) { return state.isTicked(n); }), ticked);
    QCOMPARE(joined([&](int n) { return state.captionColour(n) == CaptionColour::Blue; }),
             blue);
    QCOMPARE(codesText(state), codes);
    // The panel organ's caption is read only while the panel is visible. A hidden panel gives a
    // null QString, which compares equal to the row's "".
    QCOMPARE(state.panelVisible() ? OrganCatalogue::organ(state.panelOrgan())->caption : QString(),
             panel);
    // A row writes "-" where the panel is hidden or its tick list is not what the row is about;
    // such rows skip this check.
    if (ticks != u"-")
        QCOMPARE(ticksText(state), ticks);
    QCOMPARE(state.page(), page);
}

QTEST_GUILESS_MAIN(SelectionTest)
#include "SelectionTest.moc"
