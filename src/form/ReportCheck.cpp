#include "ReportCheck.h"

#include "FormRules.h"
#include "MeasurementBlanks.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// An organ as the texts name it. `named` words say that a text speaks of the
// organ; `mentioned` words, wider, say that it touches it at all. A text
// that names an organ asks only for a mention in the other text, so that
// the check complains only where one text has nothing on it. `likeness`
// words use the organ's name for something else ("肾门样结构").
struct OrganWords {
    const char16_t *organ;
    QList<QStringView> named;
    QList<QStringView> mentioned;
    QList<QStringView> likeness = {};
};

// clang-format off
const QList<OrganWords> &organWords()
{
    static const QList<OrganWords> table = {
        {u"肝脏", {u"肝脏", u"肝内", u"肝叶", u"肝实质", u"脂肪肝", u"肝硬化", u"肝淤血", u"肝囊肿", u"肝管", u"肝静脉"},
         {u"肝", u"胆总管", u"壶腹"}},
        {u"胆囊", {u"胆囊"}, {u"胆"}},
        {u"胰腺", {u"胰腺"}, {u"胰"}},
        {u"脾脏", {u"脾"}, {u"脾"}},
        {u"肾", {u"肾"}, {u"肾", u"输尿管"}, {u"肾门样", u"假肾征"}},
        {u"膀胱", {u"膀胱"}, {u"膀胱", u"输尿管"}, {u"因膀胱无尿", u"膀胱后方", u"膀胱腔"}},
        {u"前列腺", {u"前列腺"}, {u"前列腺"}, {u"形似前列腺"}},
        {u"胃", {u"胃壁", u"胃腔", u"胃内", u"胃体", u"胃底", u"贲门", u"幽门", u"胃饮水", u"胃下垂", u"胃炎", u"胃溃疡",
                 u"胃息肉", u"十二指肠"},
         {u"胃", u"十二指肠", u"贲门", u"幽门"}},
        {u"阑尾", {u"阑尾"}, {u"阑尾"}},
        {u"肠", {u"肠区", u"肠梗阻", u"肠套叠", u"结肠", u"空肠", u"回肠"}, {u"肠", u"腹", u"包块"}},
        {u"甲状腺", {u"甲状腺"}, {u"甲状腺"}},
        {u"心脏", {u"心脏", u"房室", u"心包", u"瓣膜", u"心室"}, {u"心"}},
        {u"颈部血管", {u"颈总动脉", u"颈内动脉", u"颈外动脉", u"颈动脉", u"椎动脉", u"锁骨下动脉"},
         {u"颈", u"椎动脉", u"锁骨下"}},
        {u"眼", {u"眼轴", u"眼球", u"晶状体", u"玻璃体", u"视网膜", u"脉络膜", u"白内障", u"双眼", u"右眼", u"左眼"},
         {u"眼", u"晶状体", u"玻璃体", u"视网膜", u"脉络膜", u"白内障"}},
        {u"乳房", {u"乳房", u"乳腺", u"双乳"}, {u"乳"}},
        {u"睾丸", {u"睾丸", u"附睾", u"精索", u"鞘膜"}, {u"睾丸", u"附睾", u"精索", u"鞘膜"}},
        {u"子宫", {u"子宫", u"宫颈", u"宫腔", u"节育环"}, {u"宫", u"节育环", u"孕", u"葡萄胎"}},
        {u"附件", {u"附件", u"卵巢"}, {u"附件", u"卵巢", u"卵泡"}},
        {u"胸腔积液", {u"胸腔", u"胸水"}, {u"胸"}},
        {u"腹腔积液", {u"腹腔积液", u"腹水", u"腹部探及片状无回声区"}, {u"腹腔", u"腹水", u"腹部", u"积液"}},
        {u"体表肿物", {u"体表", u"肿胀处"}, {u"体表", u"肿胀处", u"皮下", u"结节", u"囊肿", u"占位", u"淋巴"}},
    };
    return table;
}
// clang-format on

bool holdsAny(const QString &text, const QList<QStringView> &words)
{
    for (QStringView word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

// A report text without what it says about the fetus: the part headed
// "胎儿：" up to "母体：", and any sentence that speaks of the fetus (its
// organs are not the mother's).
QString maternalText(const QString &report)
{
    QString text = report;
    const qsizetype fetus = text.indexOf(u"胎儿："_s);
    const qsizetype mother = text.indexOf(u"母体："_s);
    if (fetus >= 0 && mother > fetus)
        text.remove(fetus, mother - fetus);
    static const QRegularExpression sentenceEnd(u"[。\\r\\n]"_s);
    QString kept;
    for (const QString &sentence : text.split(sentenceEnd, Qt::SkipEmptyParts)) {
        if (!sentence.contains(u'胎'))
            kept += sentence + u"。"_s;
    }
    return kept;
}

QStringList organsNamedIn(const QString &text)
{
    QStringList organs;
    for (const OrganWords &words : organWords()) {
        QString own = text;
        for (QStringView likeness : words.likeness)
            own.remove(likeness.toString());
        if (holdsAny(own, words.named))
            organs.append(QString::fromUtf16(words.organ));
    }
    return organs;
}

const OrganWords *wordsOf(const QString &organ)
{
    for (const OrganWords &words : organWords()) {
        if (organ == QStringView(words.organ))
            return &words;
    }
    return nullptr;
}

// The organs named in `from` that `to` does not mention at all.
QStringList unanswered(const QStringList &named, const QString &to)
{
    QStringList missing;
    for (const QString &organ : named) {
        if (!holdsAny(to, wordsOf(organ)->mentioned))
            missing.append(organ);
    }
    return missing;
}

// The organs of the other sex a report names, by the words that name them.
struct SexOrgan {
    const char16_t *sex; // the sex that cannot have it
    const char16_t *organ;
    QList<QStringView> words;
};

const QList<SexOrgan> &sexOrgans()
{
    static const QList<SexOrgan> table = {
        {FormRules::Male, u"子宫", {u"子宫", u"宫内", u"宫颈", u"宫腔"}},
        {FormRules::Male, u"卵巢", {u"卵巢", u"附件", u"卵泡"}},
        {FormRules::Male, u"妊娠", {u"妊娠", u"孕", u"胎儿", u"胎心"}},
        {FormRules::Female, u"前列腺", {u"前列腺"}},
        {FormRules::Female, u"睾丸", {u"睾丸", u"附睾", u"精索"}},
    };
    return table;
}

} // namespace

namespace ReportCheck {

QStringList organsInFindings(const QString &findings)
{
    return organsNamedIn(maternalText(findings));
}

QStringList organsInImpression(const QString &impression)
{
    return organsNamedIn(maternalText(impression));
}

QStringList problems(const Form &form, const Rules &rules)
{
    QStringList found;
    if (rules.blanks) {
        if (const qsizetype blanks = MeasurementBlanks::find(form.findings).size(); blanks > 0)
            found.append(u"超声所见中还有%1处测量值没有填写。"_s.arg(blanks));
    }
    if (rules.pairing) {
        const QStringList described = unanswered(organsInFindings(form.findings), form.impression);
        if (!described.isEmpty())
            found.append(u"超声所见描述了%1，超声提示中却没有相应的结论。"_s.arg(described.join(u"、"_s)));
        const QStringList concluded = unanswered(organsInImpression(form.impression), form.findings);
        if (!concluded.isEmpty())
            found.append(u"超声提示有%1的结论，超声所见中却没有相应的描述。"_s.arg(concluded.join(u"、"_s)));
    }
    if (rules.sex) {
        const QString sex = form.sex.trimmed();
        const QString report = form.findings + u"\n"_s + form.impression;
        for (const char16_t *which : {FormRules::Male, FormRules::Female}) {
            if (!sex.startsWith(QStringView(which)))
                continue;
            QStringList organs;
            for (const SexOrgan &organ : sexOrgans()) {
                if (QStringView(organ.sex) == QStringView(which) && holdsAny(report, organ.words))
                    organs.append(QString::fromUtf16(organ.organ));
            }
            if (!organs.isEmpty())
                found.append(u"性别为“%1”，报告中却写有%2。"_s.arg(QString::fromUtf16(which), organs.join(u"、"_s)));
        }
    }
    if (rules.name && form.name.trimmed().remove(QChar(0x3000)).isEmpty())
        found.append(u"姓名没有填写。"_s);
    return found;
}

} // namespace ReportCheck
