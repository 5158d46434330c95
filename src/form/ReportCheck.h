#pragma once

#include <QString>
#include <QStringList>

// What is looked at before an examination is filed: things a doctor in a
// hurry misses. The check only reports; the doctor decides.
namespace ReportCheck {

struct Form {
    QString name;
    QString sex;
    QString findings; // "\n" or "\r\n" line breaks
    QString impression;
};

// Each rule can be switched off.
struct Rules {
    bool blanks = true;  // measurement blanks left in the findings
    bool pairing = true; // an organ described but not concluded on, or the reverse
    bool sex = true;     // an organ of the other sex
    bool name = true;    // no name
};

// The problems found, one sentence each, in the order of the rules.
QStringList problems(const Form &form, const Rules &rules = {});

// The organs each text speaks of, by the check's own names ("肝脏", "肾"),
// in the check's order; sentences about the fetus are left out.
QStringList organsInFindings(const QString &findings);
QStringList organsInImpression(const QString &impression);

} // namespace ReportCheck
