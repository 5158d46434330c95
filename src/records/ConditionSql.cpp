#include "ConditionSql.h"

#include "FieldCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

using namespace Qt::StringLiterals;

namespace ConditionSql {

namespace {

using Op = Condition::Op;

constexpr double Tolerance = 0.0000001;

// One operator in every form it takes. In the SQL forms "$" stands for the
// column and each "?" for the next bound value.
struct OpForm {
    Op op;
    // On number fields, null when the operator is for text only. Each "?" takes
    // the number moved by the tolerance in the direction of its `slack`, so that
    // numbers within the tolerance compare equal.
    const char *numberSql;
    std::array<int, 2> slack;
    // On text and date fields (dates are stored as sortable text), in a file
    // and on a server.
    const char *textSql;
    const char *serverTextSql;
    // On memo fields, tested in memory.
    bool (*textTest)(const QString &value, const QString &needle);
    // On byte fields, tested in memory. Bytes have no order: every operator
    // but NotEqual asks for the same bytes.
    bool bytesEqual;
};

// clang-format off
constexpr OpForm Forms[] = {
    {Op::Equal,          "$ BETWEEN ? AND ?",     {-1, +1}, "$ = ?",           "$ = ?",
     [](const QString &v, const QString &n) { return v == n; },          true},
    {Op::NotEqual,       "$ NOT BETWEEN ? AND ?", {-1, +1}, "$ <> ?",          "$ <> ?",
     [](const QString &v, const QString &n) { return v != n; },          false},
    {Op::Less,           "$ < ?",                 {-1},     "$ < ?",           "$ < ?",
     [](const QString &v, const QString &n) { return v < n; },           true},
    {Op::LessOrEqual,    "$ <= ?",                {+1},     "$ <= ?",          "$ <= ?",
     [](const QString &v, const QString &n) { return v <= n; },          true},
    {Op::Greater,        "$ > ?",                 {+1},     "$ > ?",           "$ > ?",
     [](const QString &v, const QString &n) { return v > n; },           true},
    {Op::GreaterOrEqual, "$ >= ?",                {-1},     "$ >= ?",          "$ >= ?",
     [](const QString &v, const QString &n) { return v >= n; },          true},
    {Op::StartsWith,     nullptr,                 {},       "instr($, ?) = 1", "strpos($, ?) = 1",
     [](const QString &v, const QString &n) { return v.startsWith(n); }, true},
    {Op::Contains,       nullptr,                 {},       "instr($, ?) > 0", "strpos($, ?) > 0",
     [](const QString &v, const QString &n) { return v.contains(n); },   true},
};
// clang-format on

// Rows stand in the order of the operators, so that an operator finds its row at once.
constexpr bool inOperatorOrder()
{
    for (std::size_t i = 0; i < std::size(Forms); ++i) {
        if (std::size_t(Forms[i].op) != i)
            return false;
    }
    return true;
}
static_assert(inOperatorOrder());

const OpForm *formOf(Op op)
{
    const auto i = std::size_t(op);
    return i < std::size(Forms) ? &Forms[i] : nullptr;
}

template <typename Value> void expand(const char *form, const QByteArray &column, QByteArray *sql, Value &&valueAt)
{
    *sql += " AND ";
    int next = 0;
    const char *run = form;
    for (const char *c = form;; ++c) {
        if (*c != '$' && *c != '?' && *c != '\0')
            continue;
        sql->append(run, c - run);
        if (*c == '\0')
            return;
        if (*c == '$')
            sql->append(column);
        else
            sql->append(valueAt(next++));
        run = c + 1;
    }
}

} // namespace

QByteArray bind(const QVariant &value, QList<QVariant> *binds)
{
    binds->append(value);
    return "?" + QByteArray::number(binds->size());
}

QString appendTest(const Condition::Clause &clause, FieldType type, const QByteArray &column, QByteArray *sql,
                   QList<QVariant> *binds, StoreSql::Dialect dialect)
{
    const OpForm *form = formOf(clause.op);
    if (isNumericField(type)) {
        const bool isBool = clause.value.typeId() == QMetaType::Bool;
        bool ok = false;
        const double v = isBool ? double(clause.value.toBool()) : clause.value.toDouble(&ok);
        if (!ok && !isBool)
            return u"not a number: "_s + clause.field;
        if (!form || !form->numberSql)
            return u"text test on a number field"_s;
        if (dialect == StoreSql::Dialect::Sqlite) {
            expand(form->numberSql, column, sql,
                   [&](int k) { return bind(v + form->slack[std::size_t(k)] * Tolerance, binds); });
            return {};
        }
        // The whole numbers that compare as the moved bound does: an integer
        // is below 2.5 exactly when it is below 3, above it when above 2.
        expand(form->numberSql, column, sql, [&](int k) {
            const int slack = form->slack[std::size_t(k)];
            const double bound = v + slack * Tolerance;
            const bool upward = (clause.op == Op::Less || clause.op == Op::GreaterOrEqual) ||
                                ((clause.op == Op::Equal || clause.op == Op::NotEqual) && slack < 0);
            const double whole = std::clamp(upward ? std::ceil(bound) : std::floor(bound), -9.0e18, 9.0e18);
            return bind(qint64(whole), binds);
        });
        return {};
    }
    if (!form)
        return {};
    const QString text =
        type == FieldType::DateTime ? FieldCodec::dateText(clause.value.toDateTime()) : clause.value.toString();
    expand(dialect == StoreSql::Dialect::Sqlite ? form->textSql : form->serverTextSql, column, sql,
           [&](int) { return bind(text, binds); });
    return {};
}

bool holds(const Condition::Clause &clause, FieldType type, const QVariant &value)
{
    const OpForm *form = formOf(clause.op);
    if (!form)
        return false;
    if (type == FieldType::Bytes)
        return (value.toByteArray() == clause.value.toByteArray()) == form->bytesEqual;
    return form->textTest(value.toString(), clause.value.toString());
}

} // namespace ConditionSql
