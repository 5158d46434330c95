#pragma once

#include "Condition.h"
#include "FieldDef.h"
#include "StoreSql.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Turns the clauses of a Condition into SQL with bound values, and tests the
// clauses on memo and byte fields, whose values live outside the rows SQL
// scans, in memory. Both come from one table with a row per operator.
namespace ConditionSql {

// Appends `value` to `binds` and returns its placeholder ("?N").
QByteArray bind(const QVariant &value, QList<QVariant> *binds);
// Appends " AND <test>" for a clause on a small field stored in `column`,
// with its values added to `binds`. Returns why the clause cannot be asked
// (a text test on a number field, a value that is not a number), or nothing.
// On a server, number fields are compared with whole numbers, so that their
// indexes answer (a server compares an integer column with a fraction by
// converting every row's value).
QString appendTest(const Condition::Clause &clause, FieldType type, const QByteArray &column, QByteArray *sql,
                   QList<QVariant> *binds, StoreSql::Dialect dialect = StoreSql::Dialect::Sqlite);
// Whether the value of a memo or byte field passes the clause.
bool holds(const Condition::Clause &clause, FieldType type, const QVariant &value);

} // namespace ConditionSql
