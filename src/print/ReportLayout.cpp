#include "ReportLayout.h"

#include "Gbk.h"
#include "TextSpaces.h"
#include "WrapReportText.h"

using namespace Qt::StringLiterals;

namespace {

// The y positions that differ between the papers, in 0.01 mm inside the margins.
struct PaperRows {
    ReportPaper paper;
    int title;
    int findingsLabel;
    int findings;
    int impressionLabel;
    int impression;
    int remarksLabel;
    int remarks;
    int bottom;
    int examiningDoctor;
    int bottomUnderline;
    int disclaimer;
};

// clang-format off
const PaperRows Paper16K{{{197, 271}, 19700, 27100, 1700, 1000},
                         180, 9150, 9750, 16900, 17500, 20410, 21010, 23160, 23150, 23710, 23980};
const PaperRows PaperA4{{{210, 297}, 21000, 29700, 1800, 2100},
                        0,   9150, 9750, 17400, 18000, 20910, 21510, 23860, 23850, 24410, 24680};
// clang-format on

// The particulars row: labels, values and underlines.
constexpr int ParticularsY = 1880;
constexpr int ParticularsUnderlineY = 2430;
constexpr int LabelPoints = 16;
constexpr int ValuePoints = ReportLayout::ValuePoints;
constexpr int DisclaimerPoints = 12;
constexpr int RemarksPoints = 10;

// Where the address and the department stand after a caption of two or
// three characters (4 or 6 GBK bytes).
struct AddressColumns {
    int departmentLabel;
    int address;
    int addressLineFrom;
    int addressLineTo;
    int departmentLineFrom;
};
constexpr AddressColumns TwoCharacterCaption{13000, 10250, 10100, 12900, 14100};
constexpr AddressColumns ThreeCharacterCaption{13564, 10814, 10664, 13464, 14664};
constexpr int DepartmentOffset = 4000;
constexpr int DepartmentLineTo = 16630;

constexpr QPoint PictureCorner{30, 2590};
constexpr double PictureScale = 35.2;

// The page number of a report of several sheets, centred under the title's
// centre, below the disclaimer.
constexpr int PageNumberCentre = 8350;
constexpr int PageNumberBelowDisclaimer = 700;

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

// What a report of several sheets prints again on the sheets after the first.
enum class Sheets { First, Every };

class PageBuilder {
public:
    explicit PageBuilder(ReportPage &page) : m_page(page) {}

    void text(int x, int y, int points, bool bold, const QString &text, Sheets sheets = Sheets::First)
    {
        if (!text.isEmpty())
            m_page.texts.append({{x, y}, points, bold, {text}, 0, 0, sheets == Sheets::Every});
    }
    // A particular of the top row, which must end before the caption that follows it.
    void particular(int x, int nextX, const QString &text)
    {
        if (!text.isEmpty())
            m_page.texts.append({{x, ParticularsY}, ValuePoints, false, {text}, nextX - x, 0, true});
    }
    // A section's text, whose lines end above the next heading at `bottom`.
    void wrapped(int y, int bottom, int points, int width, const QString &text)
    {
        const QString lines = WrapReportText(ReportLayout::withCrLf(text), width);
        if (!lines.isEmpty())
            m_page.texts.append({{0, y}, points, false, lines.split(u"\r\n"_s), 0, bottom, false});
    }
    void line(int x1, int x2, int y, Sheets sheets = Sheets::First)
    {
        m_page.lines.append({{x1, y}, {x2, y}, sheets == Sheets::Every});
    }

private:
    ReportPage &m_page;
};

} // namespace

namespace ReportLayout {

ReportPaper paper(bool a4)
{
    return a4 ? PaperA4.paper : Paper16K.paper;
}

QString pageNumberText(int sheet, int sheets)
{
    return u"第%1页 共%2页"_s.arg(sheet).arg(sheets);
}

QString withCrLf(const QString &text)
{
    QString out = text;
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u'\r', u'\n');
    out.replace(u"\n"_s, u"\r\n"_s);
    return out;
}

ReportPage layout(const ReportSnapshot &s)
{
    const PaperRows &rows = s.paperA4 ? PaperA4 : Paper16K;
    ReportPage page;
    page.paper = rows.paper;
    page.title = s.title;
    PageBuilder b(page);

    // The title stands centred by its GBK length; a long one starts at the
    // margin rather than left of the page.
    const int titleBytes = Gbk::byteLength(s.title);
    const bool longTitle = titleBytes > 30;
    const double titleX = 8350.0 - titleBytes * (longTitle ? 780.0 : 850.0) / 4.0;
    b.text(qMax(static_cast<int>(titleX), 0), rows.title, longTitle ? 22 : 24, true, s.title);

    const int captionBytes = Gbk::byteLength(s.addressCaption);
    const AddressColumns *columns = captionBytes == 4   ? &TwoCharacterCaption
                                    : captionBytes == 6 ? &ThreeCharacterCaption
                                                        : nullptr;
    constexpr int SexLabel = 4000;
    constexpr int AgeLabel = 6500;
    constexpr int AddressLabel = 9000;
    const int departmentLabel = columns ? columns->departmentLabel : TwoCharacterCaption.departmentLabel;
    b.text(0, ParticularsY, LabelPoints, true, u"姓名"_s, Sheets::Every);
    b.text(SexLabel, ParticularsY, LabelPoints, true, u"性别"_s, Sheets::Every);
    b.text(AgeLabel, ParticularsY, LabelPoints, true, u"年龄"_s, Sheets::Every);
    b.text(AddressLabel, ParticularsY, LabelPoints, true, s.addressCaption, Sheets::Every);
    b.text(departmentLabel, ParticularsY, LabelPoints, true, u"科室"_s, Sheets::Every);

    b.text(0, rows.findingsLabel, LabelPoints, false, u"超声所见："_s, Sheets::Every);
    b.text(0, rows.impressionLabel, LabelPoints, false, u"超声提示："_s, Sheets::Every);
    b.text(0, rows.remarksLabel, LabelPoints, false, u"备注："_s, Sheets::Every);
    b.text(0, rows.bottom, LabelPoints, false, u"检查日期"_s);
    b.text(5500, rows.bottom, LabelPoints, false, u"送检医师"_s);
    b.text(11000, rows.bottom, LabelPoints, false, u"检查医师"_s);

    // Each particular ends before the next caption; the department, the
    // last of the row, at the paper's right edge.
    b.particular(1250, SexLabel, withoutSpaces(s.name));
    b.particular(5250, AgeLabel, withoutSpaces(s.sex));
    b.particular(7750, AddressLabel, withoutSpaces(s.age + s.ageUnit));
    if (columns) {
        b.particular(columns->address, columns->departmentLabel, withoutSpaces(s.address));
        b.particular(columns->address + DepartmentOffset, rows.paper.width - rows.paper.left,
                     withoutSpaces(s.department));
    }

    // The remarks end above the bottom row, whose examining doctor on the
    // diagnosis report stands a little higher than its labels.
    const int examiningDoctorY = s.kind == ReportKind::Record ? rows.bottom : rows.examiningDoctor;
    b.wrapped(rows.findings, rows.impressionLabel, ValuePoints, FindingsWidth, s.findings);
    b.wrapped(rows.impression, rows.remarksLabel, ValuePoints, FindingsWidth, s.impression);

    b.text(2300, rows.bottom, ValuePoints, false, dateText(s.date));
    b.text(7800, rows.bottom, ValuePoints, false, s.referringDoctor);
    b.text(13300, examiningDoctorY, ValuePoints, false, s.examiningDoctor);
    b.text(1500, rows.disclaimer, DisclaimerPoints, false, u"(仅供疾病诊断参考，不作证明用）"_s);
    b.wrapped(rows.remarks, qMin(rows.bottom, examiningDoctorY), RemarksPoints, RemarksWidth, s.remarks);

    b.line(1050, 3900, ParticularsUnderlineY, Sheets::Every);
    b.line(5050, 6400, ParticularsUnderlineY, Sheets::Every);
    b.line(7550, 8900, ParticularsUnderlineY, Sheets::Every);
    if (columns) {
        b.line(columns->addressLineFrom, columns->addressLineTo, ParticularsUnderlineY, Sheets::Every);
        b.line(columns->departmentLineFrom, DepartmentLineTo, ParticularsUnderlineY, Sheets::Every);
    }
    b.line(2100, 5400, rows.bottomUnderline);
    b.line(7600, 10900, rows.bottomUnderline);
    b.line(13100, 16600, rows.bottomUnderline);

    page.pageNumber = QPoint(PageNumberCentre, rows.disclaimer + PageNumberBelowDisclaimer);

    if (!s.picture.isNull()) {
        page.picture = s.picture;
        page.pictureRect = QRect(PictureCorner, QSize(static_cast<int>(s.pictureBoard.width() * PictureScale),
                                                      static_cast<int>(s.pictureBoard.height() * PictureScale)));
    }
    return page;
}

} // namespace ReportLayout
