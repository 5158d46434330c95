#pragma once

#include <QString>

class ReportWording;
class SelectionState;

// "快速描述": turns the organ selection into the findings text.
namespace FindingsComposer {

// The text to append to the findings box; empty when nothing is ticked
// that writes a sentence. Line breaks are "\r\n".
QString composeFindings(const SelectionState &selection);
// The same with the department's rewritten normal sentences and own findings.
QString composeFindings(const SelectionState &selection, const ReportWording &wording);

} // namespace FindingsComposer
