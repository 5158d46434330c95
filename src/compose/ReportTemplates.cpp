/*
 * Saves a department's phrases, own findings and rewritten normal sentences to a JSON exchange
 * file, and reads such a file back. toJson writes organs by caption and boxes by name. fromJson
 * maps them back through organNumber and BoxNames, and runs every item through the same checks the
 * editors use (phraseProblem, findingProblem, normalSentenceProblem). It stops at the first bad
 * item, with an error that names the item's list and its 1-based position. Own findings are added
 * one at a time into the result, so each is checked against the findings already read for its
 * organ.
 */
#include "ReportTemplates.h"

#include "OrganCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The tag fromJson looks for; a file whose "format" differs is refused before anything else is
// read.
const QString FormatName = u"chengying-report-templates"_s;
constexpr int FormatVersion = 1;

// Indexed by the PhraseBox value (Findings 0, Impression 1, Remarks 2); boxName and the box lookup
// in fromJson both rely on this order matching the enum.
const QString BoxNames[] = {u"超声所见"_s, u"超声提示"_s, u"备注"_s};

bool blank(const QString &text)
{
    QString t = text;
    t.remove(u' ').remove(QChar(0x3000)).remove(u'\r').remove(u'\n').remove(u'\t');
    return t.isEmpty();
}

QString tooLong(int limit)
{
    return u"内容过长（最多%1字）。"_s.arg(limit);
}

} // namespace

// First turns CRLF into LF and lone CR into LF, then every LF into CRLF, so existing pairs are not
// doubled: "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd".
QString withReportLineBreaks(const QString &text)
{
    QString t = text;
    t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return t.replace(u"\n"_s, u"\r\n"_s);
}

// General is answered before the catalogue is asked; an empty result is how phraseProblem detects
// an unknown organ.
QString ReportTemplates::organName(int organ)
{
    if (organ == General)
        return u"通用"_s;
    const Organ *entry = OrganCatalogue::organ(organ);
    return entry ? entry->caption : QString();
}

// A linear search over the catalogue captions, where the first match wins; callers treat a
// negative result as "not in the organ table".
int ReportTemplates::organNumber(const QString &name)
{
    if (name == u"通用")
        return General;
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (organ.caption == name)
            return organ.number;
    }
    return -1;
}

QString ReportTemplates::boxName(PhraseBox box)
{
    // No range check: box must be one of the three enum values.
    return BoxNames[int(box)];
}

// The checks run in order (organ known, text not blank, text not too long) and the first failure
// is returned; the box itself is not checked here.
QString ReportTemplates::phraseProblem(const Phrase &phrase)
{
    if (organName(phrase.organ).isEmpty())
        return u"器官不在器官表中。"_s;
    if (blank(phrase.text))
        return u"常用语的内容是空的。"_s;
    if (phrase.text.size() > MaxTextLength)
        return tooLong(MaxTextLength);
    return {};
}

// The checks run in this order: organ has a list, then the trimmed name is non-empty, short
// enough, single-line, not a built-in disease and not already an own finding (also compared
// trimmed), then others has room, then the texts. The capacity check counts others, so with
// capacity 3 and three others the fourth is refused. Either text may be blank, but not both.
// Length is measured on the untrimmed texts.
QString ReportTemplates::findingProblem(int organ, const OwnFinding &finding, const QList<OwnFinding> &others)
{
    const Organ *entry = OrganCatalogue::organ(organ);
    if (entry == nullptr || !entry->hasList())
        return u"此器官没有疾病列表，不能添加疾病。"_s;
    const QString name = finding.name.trimmed();
    if (name.isEmpty())
        return u"疾病名称是空的。"_s;
    if (name.size() > MaxNameLength)
        return u"疾病名称过长（最多%1字）。"_s.arg(MaxNameLength);
    if (name.contains(u'\n') || name.contains(u'\r'))
        return u"疾病名称只能有一行。"_s;
    if (entry->diseases.contains(name))
        return u"“%1”已是%2的内置疾病。"_s.arg(name, entry->caption);
    for (const OwnFinding &other : others) {
        if (other.name.trimmed() == name)
            return u"%1已有名为“%2”的疾病。"_s.arg(entry->caption, name);
    }
    if (others.size() >= ReportWording::capacity(organ))
        return u"%1最多可添加%2种疾病。"_s.arg(entry->caption).arg(ReportWording::capacity(organ));
    if (blank(finding.findings) && blank(finding.impression))
        return u"超声所见和超声提示的句子不能都是空的。"_s;
    if (finding.findings.size() > MaxTextLength || finding.impression.size() > MaxTextLength)
        return tooLong(MaxTextLength);
    return {};
}

QString ReportTemplates::normalSentenceProblem(const QString &text)
{
    // Refused as blank because an empty stored sentence would mean "prepared text";
    // setNormalSentence treats empty as a reset.
    if (blank(text))
        return u"正常描述不能是空的；要用原来的句子，请点“恢复默认”。"_s;
    if (text.size() > MaxTextLength)
        return tooLong(MaxTextLength);
    return {};
}

QByteArray ReportTemplates::toJson() const
{
    QJsonArray phraseList;
    // Phrases are written in list order, so the doctors' order survives a round trip.
    for (const Phrase &p : phrases)
        phraseList.append(
            QJsonObject{{u"organ"_s, organName(p.organ)}, {u"box"_s, boxName(p.box)}, {u"text"_s, p.text}});
    QJsonArray findingList;
    // Findings are walked in catalogue order, so the file lists them grouped by organ, each
    // organ's own findings in their own order.
    for (const Organ &organ : OrganCatalogue::organs()) {
        for (const OwnFinding &f : wording.ownFindings(organ.number))
            findingList.append(QJsonObject{{u"organ"_s, organ.caption},
                                           {u"name"_s, f.name},
                                           {u"findings"_s, f.findings},
                                           {u"impression"_s, f.impression}});
    }
    QJsonArray normalList;
    for (int i = 0; i < NormalSentences::Count; ++i) {
        const auto name = NormalSentences::Name(i);
        // Only rewritten sentences are written; one left out reads back as its prepared text.
        if (wording.isRewritten(name))
            normalList.append(
                QJsonObject{{u"sentence"_s, NormalSentences::key(name)}, {u"text"_s, wording.normalSentence(name)}});
    }
    const QJsonObject root{{u"format"_s, FormatName},
                           {u"version"_s, FormatVersion},
                           {u"phrases"_s, phraseList},
                           {u"findings"_s, findingList},
                           {u"normalSentences"_s, normalList}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The result is built in a local value and returned only at the very end, so any refusal leaves
// the caller with nothing and never a part of the file.
std::optional<ReportTemplates> ReportTemplates::fromJson(const QByteArray &json, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<ReportTemplates> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return refuse(u"文件不是有效的JSON格式（第%1个字节附近有错）。"_s.arg(parse.offset + 1));
    // QJsonDocument::object() yields an empty object for a non-object document, so the format test
    // below also fails for an array or a scalar.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(u"format"_s).toString() != FormatName)
        return refuse(u"这不是报告模板文件。"_s);
    // A missing or non-numeric version reads as 0 through toInt, which differs from FormatVersion
    // and is refused.
    if (root.value(u"version"_s).toInt() != FormatVersion)
        return refuse(u"报告模板文件的版本（%1）不能识别。"_s.arg(root.value(u"version"_s).toVariant().toString()));
    const auto listOf = [&root](const QString &key, bool *ok) {
        const QJsonValue value = root.value(key);
        *ok = value.isUndefined() || value.isArray();
        return value.toArray();
    };
    // Every item must be an object whose named members are strings.
    const auto field = [](const QJsonValue &item, const QString &key, bool *ok) {
        const QJsonValue value = item.toObject().value(key);
        // ok is only ever cleared, never set, so one flag gathers failures over several fields; a
        // non-object item fails every field.
        if (!item.isObject() || !value.isString())
            *ok = false;
        return value.toString();
    };

    ReportTemplates read;
    bool ok = true;
    const QJsonArray phraseList = listOf(u"phrases"_s, &ok);
    if (!ok)
        return refuse(u"“phrases”应是一个列表。"_s);
    for (qsizetype i = 0; i < phraseList.size(); ++i) {
        const QString where = u"第%1条常用语："_s.arg(i + 1);
        bool fine = true;
        const QString organ = field(phraseList.at(i), u"organ"_s, &fine);
        const QString box = field(phraseList.at(i), u"box"_s, &fine);
        const QString text = field(phraseList.at(i), u"text"_s, &fine);
        if (!fine)
            return refuse(where + u"应有organ、box和text三项文字。"_s);
        // The box is set provisionally and replaced once the name is looked up. The text is
        // converted before phraseProblem, so its length counts each former lone LF as two
        // characters.
        Phrase phrase{organNumber(organ), PhraseBox::Findings, withReportLineBreaks(text)};
        if (phrase.organ < 0)
            return refuse(where + u"器官“%1”不在器官表中。"_s.arg(organ));
        // When the name is not found, find returns the end, and the distance equals the array
        // size, 3.
        const qsizetype boxIndex =
            std::distance(std::begin(BoxNames), std::find(std::begin(BoxNames), std::end(BoxNames), box));
        if (boxIndex >= qsizetype(std::size(BoxNames)))
            return refuse(where + u"“%1”不是报告框（应为超声所见、超声提示或备注）。"_s.arg(box));
        phrase.box = PhraseBox(boxIndex);
        if (const QString problem = phraseProblem(phrase); !problem.isEmpty())
            return refuse(where + problem);
        read.phrases.append(phrase);
    }

    const QJsonArray findingList = listOf(u"findings"_s, &ok);
    if (!ok)
        return refuse(u"“findings”应是一个列表。"_s);
    for (qsizetype i = 0; i < findingList.size(); ++i) {
        const QString where = u"第%1条自定义疾病："_s.arg(i + 1);
        bool fine = true;
        const QString organ = field(findingList.at(i), u"organ"_s, &fine);
        // The name is trimmed on reading, so the stored name never carries surrounding spaces and
        // matches what findingProblem compares.
        OwnFinding finding{field(findingList.at(i), u"name"_s, &fine).trimmed(),
                           withReportLineBreaks(field(findingList.at(i), u"findings"_s, &fine)),
                           withReportLineBreaks(field(findingList.at(i), u"impression"_s, &fine))};
        if (!fine)
            return refuse(where + u"应有organ、name、findings和impression四项文字。"_s);
        const int number = organNumber(organ);
        if (number < 0)
            return refuse(where + u"器官“%1”不在器官表中。"_s.arg(organ));
        // The organ's findings read so far in this file, so duplicate names and capacity are
        // checked across the whole file and not per item alone.
        QList<OwnFinding> own = read.wording.ownFindings(number);
        if (const QString problem = findingProblem(number, finding, own); !problem.isEmpty())
            return refuse(where + problem);
        own.append(finding);
        // setOwnFindings would cut the list to capacity, but findingProblem has already refused
        // any overflow.
        read.wording.setOwnFindings(number, own);
    }

    const QJsonArray normalList = listOf(u"normalSentences"_s, &ok);
    if (!ok)
        return refuse(u"“normalSentences”应是一个列表。"_s);
    for (qsizetype i = 0; i < normalList.size(); ++i) {
        const QString where = u"第%1条正常描述："_s.arg(i + 1);
        bool fine = true;
        const QString key = field(normalList.at(i), u"sentence"_s, &fine);
        const QString text = withReportLineBreaks(field(normalList.at(i), u"text"_s, &fine));
        if (!fine)
            return refuse(where + u"应有sentence和text两项文字。"_s);
        const NormalSentences::Name name = NormalSentences::fromKey(key);
        // fromKey answers Count for a key it does not know.
        if (name == NormalSentences::Count)
            return refuse(where + u"“%1”不是已知的正常描述。"_s.arg(key));
        if (const QString problem = normalSentenceProblem(text); !problem.isEmpty())
            return refuse(where + problem);
        // A text equal to the prepared one is stored as no rewrite. If a key appears twice, the
        // later entry wins.
        read.wording.setNormalSentence(name, text);
    }
    return read;
}
