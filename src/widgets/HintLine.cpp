/*
 * Writes, clears and reads the text of the label given at construction, which is never checked for
 * null.
 */
#include "HintLine.h"

#include <QLabel>

HintLine::HintLine(QLabel *label, QObject *parent) : QObject(parent), m_label(label)
{}

void HintLine::show(const QString &text)
{
    m_label->setText(text);
}

void HintLine::clear()
{
    m_label->clear();
}

QString HintLine::text() const
{
    return m_label->text();
}
