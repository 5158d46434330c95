#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class RecordEngine;

// A record condition: field comparisons that the engine turns into SQL with
// bound values (so indexes answer them), optionally narrowed further by a C++
// predicate evaluated with the record under test as the current record.
// An empty condition matches every record. Numbers compare equal within 1e-7.
class Condition {
public:
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, StartsWith, Contains };

    struct Clause {
        QString field;
        Op op;
        QVariant value;
    };
    using Predicate = std::function<bool(RecordEngine &)>;

    Condition() = default;
    Condition(const QString &field, Op op, const QVariant &value) { m_clauses.append({field, op, value}); }

    static Condition equal(const QString &field, const QVariant &value) { return {field, Op::Equal, value}; }

    Condition &&also(const QString &field, Op op, const QVariant &value) &&
    {
        m_clauses.append({field, op, value});
        return std::move(*this);
    }
    Condition &also(const QString &field, Op op, const QVariant &value) &
    {
        m_clauses.append({field, op, value});
        return *this;
    }
    Condition &&matching(Predicate predicate) &&
    {
        m_predicate = std::move(predicate);
        return std::move(*this);
    }

    const QList<Clause> &clauses() const { return m_clauses; }
    const Predicate &predicate() const { return m_predicate; }

private:
    QList<Clause> m_clauses;
    Predicate m_predicate;
};
