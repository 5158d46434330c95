#pragma once

#include <QFlags>

#include <span>

class QWidget;

// What a row creates. Most kinds are one Qt class with the defaults the window
// always gave it; a Page is the next page of the tab control named as its
// parent, and a Menu inside another menu becomes its submenu.
enum class ControlKind {
    Tabs,
    Page,
    Label,
    TransparentLabel,
    PictureBox,
    PushButton,
    PictureButton,
    Edit,
    PasswordEdit,
    TextBox,
    Combo,
    ListCombo,
    Group,
    Radio,
    Check,
    Date,
    Board,
    Frame,
    Panel,
    List,
    Tree,
    TreeList,
    Browser,
    Component,
    Menu,
};

enum class ControlFlag : unsigned {
    Hidden = 0x1,
    ReadOnly = 0x2,
    Disabled = 0x4,
};
Q_DECLARE_FLAGS(ControlFlags, ControlFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlFlags)

// The window (no name), a control created by an earlier row, or a page of a
// tab control counted from 0.
struct ControlParent {
    const char16_t *name = nullptr;
    int page = -1;
};

// In the parent's coordinates.
struct ControlRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One control of a window. text is the caption; for combo boxes and menus it
// holds the items separated by '|' ("-" is a menu separator). finish, when
// set, gives the few controls that need it what the columns cannot say; it
// runs after the caption and read-only state, before the control is hidden.
struct ControlRow {
    ControlKind kind;
    const char16_t *name;
    ControlParent parent;
    const char16_t *text = nullptr;
    ControlRect rect = {};
    ControlFlags flags = {};
    void (*finish)(QWidget *) = nullptr;
};

// Every control of the main window in creation order, which is also the
// stacking and focus order.
std::span<const ControlRow> mainWindowControlTable();
