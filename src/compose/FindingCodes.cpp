/*
 * Keeps one code text per organ number in a fixed array; every accessor maps organ n to index n-1
 * and quietly ignores numbers outside 1..35, so callers need no bounds check of their own.
 */
#include "FindingCodes.h"

QString FindingCodes::text(int n) const
{
    return valid(n) ? m_texts[static_cast<size_t>(n - 1)] : QString();
}

bool FindingCodes::contains(int n, QChar code) const
{
    return valid(n) && m_texts[static_cast<size_t>(n - 1)].contains(code);
}

void FindingCodes::add(int n, QChar code)
{
    // A null code or a repeat is dropped, which keeps each code once; setText does not apply this
    // check.
    if (!valid(n) || code.isNull() || contains(n, code))
        return;
    m_texts[static_cast<size_t>(n - 1)].append(code);
}

void FindingCodes::remove(int n, QChar code)
{
    if (valid(n))
        m_texts[static_cast<size_t>(n - 1)].remove(code);
}

void FindingCodes::clear(int n)
{
    if (valid(n))
        m_texts[static_cast<size_t>(n - 1)].clear();
}

void FindingCodes::clearAll()
{
    for (QString &text : m_texts)
        text.clear();
}

void FindingCodes::setText(int n, const QString &text)
{
    if (valid(n))
        m_texts[static_cast<size_t>(n - 1)] = text;
}
