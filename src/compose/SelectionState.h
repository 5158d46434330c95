#pragma once

#include "FindingCodes.h"
#include "OrganNumber.h"

#include <QList>

#include <array>

enum class CaptionColour { Black, Blue };

// The organ selection of the examination in hand and the disease panel's
// state, with every rule of the quick-selection panel. Widgets only mirror
// it: they report a user event here and then redraw from the state.
class SelectionState {
public:
    bool isTicked(int organ) const;
    CaptionColour captionColour(int organ) const;
    const FindingCodes &codes() const { return m_codes; }

    bool panelVisible() const { return m_panelVisible; }
    // The organ whose list the panel shows or showed last; 0 before the first.
    int panelOrgan() const { return m_panelOrgan; }
    // The tick marks of the panel's entries, in list order.
    const QList<bool> &panelTicks() const { return m_panelTicks; }
    // The page of the organ tab control shown: 0 first, 1 second.
    int page() const { return m_page; }

    // Right click on an organ box. Does nothing for organs without a list
    // and while the panel is open; returns whether the panel opened.
    bool openPanel(int organ);
    // The user ticked or unticked entry `position` (1-based) of the panel.
    void toggleDisease(int position, bool nowTicked);
    // "确认并退出".
    void confirmPanel();
    // "清空所有项".
    void clearPanelOrgan();
    // Left click on an organ box that left it in the state `nowTicked`.
    void leftClick(int organ, bool nowTicked);
    // Left click that toggles the box.
    void leftClick(int organ) { leftClick(organ, !isTicked(organ)); }
    // "清空选择", also run when a new examination starts.
    void resetOrganSelection();
    // The page buttons; returns whether the page changed (only while the
    // panel is hidden).
    bool turnToPage(int page);

    // The department's own findings of `organ` follow its built-in list
    // (see ReportWording); `count` of them now. `moved` gives each earlier
    // own finding its new place (-1: gone), and codes follow their findings;
    // without it the places stay. Codes past the new list are dropped.
    void setOwnFindings(int organ, int count, const QList<int> &moved = {});
    // The entries of the organ's list: built-in diseases, then own findings.
    int listLength(int organ) const;

    // Sets an organ's ticked state and codes directly, without any rule;
    // for composing from a prepared selection. Codes outside the organ's list
    // and repeats are dropped.
    void setOrgan(int organ, bool ticked, const QString &codes);

private:
    static bool valid(int organ) { return organ >= 1 && organ <= OrganNumber::OrganCount; }
    void setTicked(int organ, bool ticked);
    void setColour(int organ, CaptionColour colour);
    void recolourFromCodes(int organ);
    void markPanel();
    void release(int organ);
    // Unticks, blackens and empties each of `organs`; hides the panel when it
    // belongs to one of them.
    void exclude(std::initializer_list<int> organs);

    FindingCodes m_codes;
    std::array<bool, OrganNumber::OrganCount> m_ticked{};
    std::array<CaptionColour, OrganNumber::OrganCount> m_colours{};
    std::array<int, OrganNumber::OrganCount> m_ownCounts{};
    QList<bool> m_panelTicks;
    int m_panelOrgan = 0;
    bool m_panelVisible = false;
    int m_page = 0;
};
