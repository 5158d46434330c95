#pragma once

#include <QString>

// Reads a finished workbook back: the first worksheet, inflated from the
// zip, must be whole (its checksum and size as the zip's directory says, the
// closing tag at its end) and its last row must be the one expected. A
// library that could not write its own temporary files still makes a zip of
// what it had; this tells such a short workbook from a complete one.
namespace XlsxCheck {

// The number (from 1) of the sheet's last row; 0 for a sheet without rows,
// -1 when the file is not a whole workbook (*error says why).
int lastRowNumber(const QString &path, QString *error);

} // namespace XlsxCheck
