#pragma once

#include <QString>

class ReportWording;
class SelectionState;

// "快速结论": turns the organ selection into the numbered impression text.
namespace ImpressionComposer {

// The text to append to the impression box; empty when nothing ticked
// counts. Numbered lines end with "\r\n"; the closing sentence has none.
QString composeImpression(const SelectionState &selection);
// The same with the department's own findings, whose phrases join their
// organ's line.
QString composeImpression(const SelectionState &selection, const ReportWording &wording);

} // namespace ImpressionComposer
