#pragma once

#include <QString>
#include <QStringList>

// The rules of the examination form that need no widget: the sex toggle, the
// geometry each address caption needs, the department-to-doctor link and the paper hint.
namespace FormRules {

inline constexpr char16_t Male[] = u"男";
inline constexpr char16_t Female[] = u"女";

// A click on the sex caption or box: "男" becomes "女", anything else "男".
QString nextSex(const QString &current);

// Where the controls right of `地址标签` stand for one address caption, so
// that the longer captions fit (x and widths in the form's coordinates).
struct AddressKindLayout {
    const char16_t *caption;
    int labelWidth;
    int editX;
    int departmentLabelX;
    int departmentBoxX;
    int departmentBoxWidth;
};
// The layout of a caption of "地址标识右键", or nullptr for any other text.
const AddressKindLayout *addressKindLayout(const QString &caption);

// Picking a department from the list clears the doctor typed for another
// department, but keeps one typed before any department was chosen and one
// of the same department picked again.
bool pickClearsDoctor(const QString &departmentBeforeDropDown, const QString &picked);

// What typing into the department box does to the referring doctors' list.
enum class TypedDepartment {
    Nothing,     // no departments are stored at all
    ClearList,   // a department that is not stored
    FillFromList // a stored department, or the empty text
};
TypedDepartment typedDepartment(const QStringList &departments, const QString &typed);

} // namespace FormRules
