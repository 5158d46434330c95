#pragma once

#include <QChar>
#include <QString>

#include <array>

// The disease codes ticked for each organ of the examination in hand: one
// text per organ number, each code at most once, in the order ticked.
class FindingCodes {
public:
    static constexpr int SlotCount = 35;

    // The text of organ `n` (1..35); empty for any other number.
    QString text(int n) const;
    bool contains(int n, QChar code) const;
    // Appends `code` unless the text already holds it.
    void add(int n, QChar code);
    // Deletes every occurrence of `code`.
    void remove(int n, QChar code);
    void clear(int n);
    void clearAll();
    // Replaces the text of organ `n` as a whole.
    void setText(int n, const QString &text);

private:
    static bool valid(int n) { return n >= 1 && n <= SlotCount; }
    std::array<QString, SlotCount> m_texts;
};
