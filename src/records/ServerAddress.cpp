/*
 * Reads a database address as a PostgreSQL server in URL or service form, and writes it back out,
 * both as shown text and as libpq keyword pairs. kindOf only separates text that begins like a
 * server address from a file path. It then lets parse decide whether that text is well formed.
 * parse accepts nothing beyond host, port, user, database and a single sslmode.
 */
#include "ServerAddress.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const auto ServicePrefix = u"service="_s;

bool isUrlForm(const QString &text)
{
    return text.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
           text.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

QString passwordRefused()
{
    return u"数据库服务器地址中不能写密码，请把密码放在 ~/.pgpass 或服务文件中。"_s;
}

QString formRefused()
{
    return u"数据库服务器地址不正确，应为 postgresql://服务器[:端口]/数据库名[?sslmode=…] 或 service=服务名。"_s;
}

std::optional<ServerAddress> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

const QSet<QString> &sslModes()
{
    static const QSet<QString> modes = {u"disable"_s, u"allow"_s,     u"prefer"_s,
                                        u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    return modes;
}

} // namespace

ServerAddress::Kind ServerAddress::kindOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The URL schemes match in any case, the service prefix only in lower case; text with neither
    // is a file path whatever else it holds.
    if (!isUrlForm(trimmed) && !trimmed.startsWith(ServicePrefix))
        return Kind::File;
    return parse(trimmed) ? Kind::Server : Kind::BadServer;
}

std::optional<ServerAddress> ServerAddress::parse(const QString &given, QString *why)
{
    const QString text = given.trimmed();
    ServerAddress address;
    if (text.startsWith(ServicePrefix)) {
        // A service name is one word of the service file's section names.
        static const QRegularExpression name(u"^[A-Za-z0-9_.-]+$"_s);
        address.service = text.mid(ServicePrefix.size());
        if (!name.match(address.service).hasMatch())
            return refuse(why, formRefused());
        return address;
    }
    if (!isUrlForm(text))
        return refuse(why, formRefused());

    const QUrl url(text, QUrl::StrictMode);
    // Any ":" in the user part starts a password, even an empty one.
    if (url.userInfo(QUrl::FullyEncoded).contains(u':'))
        return refuse(why, passwordRefused());
    // QUrl's strict mode rejects malformed text; a URL form with no host or with a fragment is
    // refused as well.
    if (!url.isValid() || url.host().isEmpty() || url.hasFragment())
        return refuse(why, formRefused());
    address.host = url.host(QUrl::FullyDecoded);
    // port(0) gives 0 when the URL names no port, leaving it to libpq.
    address.port = url.port(0);
    address.user = url.userName(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    address.database = path.mid(1);
    // The path must be a slash and one non-empty name: "/records" gives "records", while "", "/"
    // and "/a/b" are refused.
    if (!path.startsWith(u'/') || address.database.isEmpty() || address.database.contains(u'/'))
        return refuse(why, formRefused());

    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // The first item that is not allowed refuses the whole address, and a second sslmode is
    // refused even with the same value. So "?sslmode=require" sets "require", and an unlisted mode
    // is refused.
    for (const auto &[key, value] : items) {
        if (key == u"password"_s)
            return refuse(why, passwordRefused());
        // Other options could point the connection elsewhere or change what
        // its SQL means (a search path): only the encryption mode is taken.
        if (key != u"sslmode"_s || !address.sslMode.isEmpty() || !sslModes().contains(value))
            return refuse(why, formRefused());
        address.sslMode = value;
    }
    return address;
}

QString ServerAddress::text() const
{
    // A service address is written as service=name alone, since its other parts are empty.
    if (!service.isEmpty())
        return ServicePrefix + service;
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    if (!user.isEmpty())
        url.setUserName(user);
    url.setPath(u'/' + database);
    if (!sslMode.isEmpty())
        url.setQuery(u"sslmode="_s + sslMode);
    return url.toString(QUrl::PrettyDecoded);
}

QList<std::pair<QByteArray, QByteArray>> ServerAddress::connectionParameters() const
{
    if (!service.isEmpty())
        return {{"service", service.toUtf8()}};
    // host and dbname are always passed; port, user and sslmode only when set, so libpq's own
    // defaults apply otherwise.
    QList<std::pair<QByteArray, QByteArray>> parameters = {{"host", host.toUtf8()}, {"dbname", database.toUtf8()}};
    if (port > 0)
        parameters.append({"port", QByteArray::number(port)});
    if (!user.isEmpty())
        parameters.append({"user", user.toUtf8()});
    if (!sslMode.isEmpty())
        parameters.append({"sslmode", sslMode.toUtf8()});
    return parameters;
}
