/*
 * Implements the form rules that need no widget. The sex toggle compares the text with the Male
 * constant. Address captions are looked up in a fixed table of four layouts. The department rules
 * compare space-stripped text with the stored departments.
 */
#include "FormRules.h"

#include "TextSpaces.h"
using namespace Qt::StringLiterals;

namespace FormRules {

QString nextSex(const QString &current)
{
    return current == QStringView(Male) ? QString::fromUtf16(Female) : QString::fromUtf16(Male);
}

namespace {
// clang-format off
constexpr AddressKindLayout layouts[] = {
    // caption    label w  edit x  dept label x  dept box x, w
    {u"地址",     26,      282,    378,          404, 82},
    {u"住院号",   36,      292,    388,          414, 72},
    {u"门诊号",   36,      292,    388,          414, 72},
    {u"床号",     26,      282,    378,          404, 82},
};
// clang-format on
} // namespace

const AddressKindLayout *addressKindLayout(const QString &caption)
{
    // Linear search by exact text. Any caption outside the table gives nullptr, and the caller
    // then leaves the form as it is. For example, "住院号" gives label width 36 and edit x 292.
    for (const AddressKindLayout &layout : layouts)
        if (caption == QStringView(layout.caption))
            return &layout;
    return nullptr;
}

bool pickClearsDoctor(const QString &departmentBeforeDropDown, const QString &picked)
{
    // An empty department before the drop-down always keeps the doctor. "内科" followed by a pick of
    // "内科" again also keeps it, but a pick of "外科" clears it.
    return !departmentBeforeDropDown.isEmpty() && departmentBeforeDropDown != withoutSpaces(picked);
}

TypedDepartment typedDepartment(const QStringList &departments, const QString &typed)
{
    if (departments.isEmpty())
        return TypedDepartment::Nothing;
    const QString department = withoutSpaces(typed);
    // Empty typed text falls through to FillFromList, which then gets an empty department.
    if (!department.isEmpty() && !departments.contains(department))
        return TypedDepartment::ClearList;
    return TypedDepartment::FillFromList;
}

} // namespace FormRules
