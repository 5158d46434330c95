/*
 * Tracks which organs are ticked, their caption colours, their disease codes in m_codes, and one
 * disease panel for an organ with a list. A panel opens with openPanel, changes through
 * toggleDisease and clearPanelOrgan, and closes with confirmPanel. While it is open, another panel
 * cannot open and the page cannot turn. Left clicks tick organs and clear the organs they cannot
 * stand beside. A caption is blue when its organ has codes, or, for effusion organs, when it is
 * ticked.
 */
#include "SelectionState.h"

#include "CodeAlphabet.h"
#include "OrganCatalogue.h"

#include <algorithm>

namespace {
size_t at(int organ)
{
    // Organ numbers start at 1; callers check valid() first, as organ 0 would wrap around.
    return static_cast<size_t>(organ - 1);
}
} // namespace

bool SelectionState::isTicked(int organ) const
{
    return valid(organ) && m_ticked[at(organ)];
}

CaptionColour SelectionState::captionColour(int organ) const
{
    return valid(organ) ? m_colours[at(organ)] : CaptionColour::Black;
}

// Opening neither ticks the organ nor changes its codes; the ticks shown are read from its current
// codes.
bool SelectionState::openPanel(int organ)
{
    const Organ *entry = OrganCatalogue::organ(organ);
    if (m_panelVisible || entry == nullptr || !entry->hasList())
        return false;
    m_panelOrgan = organ;
    markPanel();
    m_panelVisible = true;
    return true;
}

void SelectionState::markPanel()
{
    // Entry i−1 is true when the code at position i is present; the length includes the organ's
    // own findings.
    m_panelTicks.clear();
    const QString text = m_codes.text(m_panelOrgan);
    for (int i = 1; i <= listLength(m_panelOrgan); ++i)
        m_panelTicks.append(text.contains(CodeAlphabet::codeFor(i)));
}

int SelectionState::listLength(int organ) const
{
    const Organ *entry = OrganCatalogue::organ(organ);
    if (entry == nullptr || !entry->hasList())
        return 0;
    // Own findings follow the built-ins, so an organ with 5 built-ins and 2 own findings lists 7
    // positions.
    return int(entry->diseases.size()) + m_ownCounts[at(organ)];
}

// Remaps an organ's codes after its own-finding list was edited, where moved[old] is the new index
// and −1 drops it. An empty moved keeps the indices. Example: with 5 built-ins and moved = {1, 0},
// the code at position 7 (old index 1) becomes position 6. Built-in codes stay untouched, codes
// mapped at or past count are dropped, and two codes mapping to one index are kept once.
void SelectionState::setOwnFindings(int organ, int count, const QList<int> &moved)
{
    const Organ *entry = OrganCatalogue::organ(organ);
    if (entry == nullptr || !entry->hasList())
        return;
    const int builtIn = int(entry->diseases.size());
    count = std::clamp(count, 0, CodeAlphabet::Size - builtIn);
    QString kept;
    for (QChar code : m_codes.text(organ)) {
        const int position = CodeAlphabet::positionOf(code);
        if (position <= builtIn) {
            kept.append(code);
            continue;
        }
        const int old = position - builtIn - 1;
        const int now = moved.isEmpty() ? old : moved.value(old, -1);
        if (now >= 0 && now < count && !kept.contains(CodeAlphabet::codeFor(builtIn + now + 1)))
            kept.append(CodeAlphabet::codeFor(builtIn + now + 1));
    }
    m_ownCounts[at(organ)] = count;
    m_codes.setText(organ, kept);
    recolourFromCodes(organ);
    if (m_panelOrgan == organ)
        markPanel();
}

void SelectionState::toggleDisease(int position, bool nowTicked)
{
    // position is 1-based over the panel list; calls with the panel closed or out of range are
    // ignored.
    if (!m_panelVisible || position < 1 || position > m_panelTicks.size())
        return;
    m_panelTicks[position - 1] = nowTicked;
    const QChar code = CodeAlphabet::codeFor(position);
    if (nowTicked)
        m_codes.add(m_panelOrgan, code);
    else
        m_codes.remove(m_panelOrgan, code);
    recolourFromCodes(m_panelOrgan);
}

void SelectionState::confirmPanel()
{
    if (!m_panelVisible)
        return;
    // Ticking from the panel applies no left-click rule.
    if (!m_codes.text(m_panelOrgan).isEmpty())
        setTicked(m_panelOrgan, true);
    m_panelVisible = false;
}

void SelectionState::clearPanelOrgan()
{
    // Clears the organ's codes and colour but leaves the panel open and the organ's tick as it
    // was.
    if (!m_panelVisible)
        return;
    m_panelTicks.fill(false);
    m_codes.clear(m_panelOrgan);
    setColour(m_panelOrgan, CaptionColour::Black);
}

void SelectionState::leftClick(int organ, bool nowTicked)
{
    const Organ *entry = OrganCatalogue::organ(organ);
    if (entry == nullptr)
        return;
    setTicked(organ, nowTicked);
    // Effusion organs have no codes to touch: only the colour follows the tick.
    if (entry->rule == LeftClickRule::Effusion) {
        setColour(organ, nowTicked ? CaptionColour::Blue : CaptionColour::Black);
        return;
    }
    if (!nowTicked) {
        // Unticking any other organ drops its codes and clears the open panel's ticks if it shows
        // that organ.
        release(organ);
        return;
    }
    using namespace OrganNumber;
    switch (entry->rule) {
    case LeftClickRule::Uterus:
        // Ticking the uterus unticks all four pregnancy stages.
        exclude({VeryEarlyPregnancy, EarlyPregnancy, EarlyMidPregnancy, MidLatePregnancy});
        break;
    case LeftClickRule::PregnancyStage: {
        // A pregnancy stage unticks the uterus and every other stage, so at most one of the five
        // stays ticked.
        for (int other : {Uterus, VeryEarlyPregnancy, EarlyPregnancy, EarlyMidPregnancy, MidLatePregnancy}) {
            if (other != organ)
                exclude({other});
        }
        break;
    }
    case LeftClickRule::Adnexa:
        // The ovulation sentence cannot stand beside an adnexa finding; its
        // panel never opens, so there is nothing to hide.
        exclude({Ovulation});
        break;
    case LeftClickRule::Ovulation:
        exclude({RightAdnexa, LeftAdnexa});
        break;
    case LeftClickRule::Plain:
    case LeftClickRule::Effusion:
        break;
    }
}

void SelectionState::resetOrganSelection()
{
    // Keeps the page and the own-finding counts; only selections and the panel are reset.
    m_ticked.fill(false);
    m_colours.fill(CaptionColour::Black);
    m_codes.clearAll();
    m_panelVisible = false;
}

bool SelectionState::turnToPage(int page)
{
    // Only pages 0 and 1 exist, and the page cannot turn while a panel is open.
    if (m_panelVisible || page < 0 || page > 1)
        return false;
    m_page = page;
    return true;
}

void SelectionState::setOrgan(int organ, bool ticked, const QString &codes)
{
    if (!valid(organ))
        return;
    const Organ *entry = OrganCatalogue::organ(organ);
    // Keep what the panel guarantees: codes of the organ's own list only, each
    // once, in the order given. A stray code would otherwise read as a finding
    // without a phrase (胰腺 "not shown") or split a pair that is the same.
    QString listed;
    for (QChar code : codes) {
        const int position = CodeAlphabet::positionOf(code);
        if (position >= 1 && position <= listLength(organ) && !listed.contains(code))
            listed.append(code);
    }
    setTicked(organ, ticked);
    m_codes.setText(organ, listed);
    // As in leftClick, an effusion organ's colour follows its tick; for the others it follows the
    // filtered codes.
    if (entry->rule == LeftClickRule::Effusion)
        setColour(organ, ticked ? CaptionColour::Blue : CaptionColour::Black);
    else
        recolourFromCodes(organ);
}

void SelectionState::setTicked(int organ, bool ticked)
{
    if (valid(organ))
        m_ticked[at(organ)] = ticked;
}

void SelectionState::setColour(int organ, CaptionColour colour)
{
    if (valid(organ))
        m_colours[at(organ)] = colour;
}

void SelectionState::recolourFromCodes(int organ)
{
    setColour(organ, m_codes.text(organ).isEmpty() ? CaptionColour::Black : CaptionColour::Blue);
}

void SelectionState::release(int organ)
{
    setColour(organ, CaptionColour::Black);
    m_codes.clear(organ);
    // The panel stays open when it shows this organ; its ticks are just cleared to match.
    if (m_panelVisible && m_panelOrgan == organ)
        m_panelTicks.fill(false);
}

void SelectionState::exclude(std::initializer_list<int> organs)
{
    for (int organ : organs) {
        setTicked(organ, false);
        setColour(organ, CaptionColour::Black);
        m_codes.clear(organ);
        // An excluded organ's panel is closed outright, not just cleared.
        if (m_panelVisible && m_panelOrgan == organ)
            m_panelVisible = false;
    }
}
