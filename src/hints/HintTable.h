#pragma once

#include <QString>

#include <span>

// What the hint line says when the mouse moves over a control of the
// diagnosis page. A control is a hint control (it shows its hint), a clearing
// area (the backgrounds, which empty the line) or neither (the line stays).
namespace HintTable {

struct Entry {
    const char16_t *control;
    const char16_t *hint;
};

// Every control with a fixed hint, each named once.
std::span<const Entry> entries();

// The fixed hint of a control; empty for a control without one.
QString hintFor(const QString &control);

// The controls whose hint names the address caption the doctor chose.
bool showsAddressHint(const QString &control);
// The address hint for the caption of `地址标签` ("地址", "住院号", ...).
QString addressHint(const QString &caption);

// The background areas that empty the line. The main tab control is one only
// while the diagnosis page is shown; the caller decides that.
enum class Area { None, Clears, ClearsOnDiagnosisPage };
Area areaOf(const QString &control);

} // namespace HintTable
