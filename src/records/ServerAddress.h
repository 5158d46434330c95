#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Where a record database lives when it is not a file: a PostgreSQL server,
// named the way the database address ([sjk] sjkdz) names it. Two forms
// select the server:
//   postgresql://[user@]host[:port]/dbname[?sslmode=mode]   (postgres:// too)
//   service=name        (everything from libpq's service file)
// Any other text is the path of a database file. A password never stands in
// an address: it comes from libpq's own places (~/.pgpass, the service file,
// PGPASSWORD), so that set.dll never holds it and no window shows it. An
// address of either form with anything more than these parts (a password,
// other connection options) is refused as a whole, not read as a file path.
struct ServerAddress {
    QString host;
    int port = 0; // 0: libpq's default
    QString database;
    QString user;    // empty: libpq's default (PGUSER, the login name)
    QString sslMode; // empty: libpq's default
    QString service; // set: the other parts are empty

    enum class Kind { File, Server, BadServer };
    static Kind kindOf(const QString &text);
    // The server `text` names; nothing, with *why saying why in the doctor's
    // words, when it is not one of the forms above.
    static std::optional<ServerAddress> parse(const QString &text, QString *why = nullptr);

    // The address in its usual form, as stored and shown.
    QString text() const;
    // libpq's connection keywords and values, each passed as it is (never
    // parsed again as a connection string).
    QList<std::pair<QByteArray, QByteArray>> connectionParameters() const;

    bool operator==(const ServerAddress &) const = default;
};
