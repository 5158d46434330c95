#include "PgConnection.h"

#include <QtEndian>

#include <libpq-fe.h>

#include <cstring>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Type OIDs of the server's built-in types, fixed by PostgreSQL.
enum TypeOid : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    VoidOid = 2278,
};

// Statements kept prepared on the server per connection; the store's are a
// few dozen, and statements beyond these are planned each time.
constexpr qsizetype MaxPrepared = 256;

// The oldest server whose SQL the store's statements use.
constexpr int OldestServer = 120000;

// Fixed settings of every connection. The role's or the service's own
// search path is not trusted: the store's tables are in "public". A filing
// that waits for another room's lock, or a room that hangs inside a
// transaction, fails after a while instead of holding everyone up.
constexpr char SessionSettings[] =
    "SELECT pg_catalog.set_config('search_path', 'public', false),"
    " pg_catalog.set_config('lock_timeout', '10s', false),"
    " pg_catalog.set_config('idle_in_transaction_session_timeout', '60s', false)";

// A silent server (a cable pulled, a machine gone) is given up within
// seconds, not the system's minutes.
const QList<std::pair<QByteArray, QByteArray>> &fixedParameters()
{
    static const QList<std::pair<QByteArray, QByteArray>> parameters = {
        {"connect_timeout", "5"},  {"fallback_application_name", "chengying"},
        {"client_encoding", "UTF8"}, {"keepalives", "1"},
        {"keepalives_idle", "10"}, {"keepalives_interval", "3"},
        {"keepalives_count", "3"}, {"tcp_user_timeout", "15000"},
    };
    return parameters;
}

// SQLSTATEs that mean the server ended the session: it shuts down or
// crashed, or an administrator ended it.
bool endsSession(const QByteArray &sqlState)
{
    return sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03";
}

qint64 bigEndian(const char *data, int length)
{
    switch (length) {
    case 1:
        return quint8(data[0]);
    case 2:
        return qFromBigEndian<qint16>(data);
    case 4:
        return qFromBigEndian<qint32>(data);
    case 8:
        return qFromBigEndian<qint64>(data);
    default:
        return 0;
    }
}

} // namespace

void PgResult::Free::operator()(pg_result *result) const
{
    PQclear(result);
}

PgResult::PgResult(pg_result *result) : m_result(result) {}

int PgResult::rows() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columns() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return !m_result || PQgetisnull(m_result.get(), row, column);
}

qint64 PgResult::integer(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char *data = PQgetvalue(m_result.get(), row, column);
    const int length = PQgetlength(m_result.get(), row, column);
    if (PQfformat(m_result.get(), column) == 0) {
        if (PQftype(m_result.get(), column) == BoolOid)
            return data[0] == 't' ? 1 : 0;
        return QByteArray(data, length).toLongLong();
    }
    if (PQftype(m_result.get(), column) == OidOid)
        return qFromBigEndian<quint32>(data);
    return bigEndian(data, length);
}

double PgResult::real(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char *data = PQgetvalue(m_result.get(), row, column);
    if (PQfformat(m_result.get(), column) == 0)
        return QByteArray(data, PQgetlength(m_result.get(), row, column)).toDouble();
    switch (PQftype(m_result.get(), column)) {
    case Float8Oid: {
        const quint64 bits = qFromBigEndian<quint64>(data);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case Float4Oid: {
        const quint32 bits = qFromBigEndian<quint32>(data);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return double(integer(row, column));
    }
}

QByteArrayView PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArrayView(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(bytes(row, column));
}

QVariant PgResult::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    switch (PQftype(m_result.get(), column)) {
    case BoolOid:
        return integer(row, column) != 0;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return integer(row, column);
    case Float4Oid:
    case Float8Oid:
        return real(row, column);
    case ByteaOid:
        if (PQfformat(m_result.get(), column) == 0) {
            // The text form: "\x" and two hexadecimal digits per byte.
            const QByteArrayView text = bytes(row, column);
            return QByteArray::fromHex(text.sliced(std::min<qsizetype>(2, text.size())).toByteArray());
        }
        return bytes(row, column).toByteArray();
    case TextOid:
    case VarcharOid:
    case BpcharOid:
    case NameOid:
    case CharOid:
        return text(row, column);
    case VoidOid:
        return QVariant(QMetaType::fromType<std::nullptr_t>());
    default:
        // Another type's binary form means nothing here: the SQL casts it.
        return {};
    }
}

qint64 PgResult::changedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}

PgConnection::~PgConnection()
{
    close();
}

// The cancel request of the connection, kept apart so that another thread can
// send it while the connection runs a statement.
struct PgConnection::CancelHandle {
    std::mutex mutex;
    PGcancel *cancel = nullptr;

    ~CancelHandle()
    {
        if (cancel)
            PQfreeCancel(cancel);
    }
    void renew(pg_conn *conn)
    {
        std::lock_guard lock(mutex);
        if (cancel)
            PQfreeCancel(cancel);
        cancel = conn ? PQgetCancel(conn) : nullptr;
    }
};

void PgConnection::cancel()
{
    const std::shared_ptr<CancelHandle> handle = m_cancel;
    if (!handle)
        return;
    std::lock_guard lock(handle->mutex);
    char message[256];
    if (handle->cancel)
        PQcancel(handle->cancel, message, sizeof message);
}

void PgConnection::close()
{
    m_prepared.clear();
    if (m_cancel)
        m_cancel->renew(nullptr);
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

bool PgConnection::open(const ServerAddress &address)
{
    close();
    m_address = address;
    QList<std::pair<QByteArray, QByteArray>> parameters = address.connectionParameters();
    parameters += fixedParameters();
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    for (const auto &[keyword, value] : parameters) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the database name is a name, never a connection string.
    m_conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!m_conn)
        return failConnection(CannotConnect);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The server asked for a password: it was reached and refused the
        // login. Otherwise it was not reached at all.
        return failConnection(PQconnectionNeedsPassword(m_conn) || PQconnectionUsedPassword(m_conn) ? "28000"
                                                                                                     : CannotConnect);
    }
    if (PQserverVersion(m_conn) < OldestServer) {
        m_failure = {0, 0, u"the server is older than PostgreSQL 12"_s, "0A000"};
        close();
        return false;
    }
    if (!setUpSession()) {
        close();
        return false;
    }
    return true;
}

bool PgConnection::setUpSession()
{
    if (!m_cancel)
        m_cancel = std::make_shared<CancelHandle>();
    m_cancel->renew(m_conn);
    return exec(SessionSettings);
}

bool PgConnection::reconnect()
{
    if (!m_conn)
        return open(m_address);
    m_prepared.clear(); // they went with the old session
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        return failConnection(CannotConnect);
    return setUpSession();
}

bool PgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PgConnection::transactionFailed() const
{
    return m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

bool PgConnection::failConnection(const char *sqlState)
{
    const QString said = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : u"out of memory"_s;
    m_failure = {0, 0, said.isEmpty() ? u"no connection to the server"_s : said, QByteArray(sqlState)};
    return false;
}

bool PgConnection::failResult(pg_result *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QByteArray sqlState = state ? QByteArray(state) : QByteArray();
    QString said = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (said.isEmpty() && m_conn)
        said = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    // A session the server ended, or a connection that broke under the
    // statement, is one failure whatever else was said.
    if (PQstatus(m_conn) != CONNECTION_OK || endsSession(sqlState))
        sqlState = ConnectionLost;
    else if (sqlState.isEmpty())
        sqlState = "XX000";
    m_failure = {0, 0, said, sqlState};
    return false;
}

bool PgConnection::exec(const QByteArray &sql, const QList<QVariant> &values, PgResult *result)
{
    if (!isOpen())
        return failConnection(ConnectionLost);
    const int count = int(values.size());
    std::vector<QByteArray> storage(static_cast<size_t>(count));
    std::vector<const char *> data(size_t(count), nullptr);
    std::vector<Oid> types(size_t(count), 0);
    std::vector<int> lengths(size_t(count), 0);
    std::vector<int> formats(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values.at(i);
        const auto at = size_t(i);
        if (!v.isValid() || v.typeId() == QMetaType::Nullptr)
            continue; // NULL
        switch (v.typeId()) {
        case QMetaType::Bool:
            storage[at] = v.toBool() ? "1" : "0";
            types[at] = Int8Oid;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            storage[at] = QByteArray::number(v.toLongLong());
            types[at] = Int8Oid;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            storage[at] = QByteArray::number(v.toDouble(), 'g', 17);
            types[at] = Float8Oid;
            break;
        case QMetaType::QByteArray:
            storage[at] = v.toByteArray();
            types[at] = ByteaOid;
            formats[at] = 1;
            break;
        default: {
            // Text on the server holds no NUL, and libpq would end the value
            // at one: it is left out, never what follows it.
            QString text = v.toString();
            text.remove(QChar(0));
            storage[at] = text.toUtf8();
            break;
        }
        }
        // A non-null pointer even for an empty value, which is not NULL.
        data[at] = storage[at].constData();
        lengths[at] = int(storage[at].size());
    }
    // A statement run before is run as the server prepared it then: no
    // parsing and planning again for the statements every filing repeats.
    QByteArray key = sql;
    key.append(reinterpret_cast<const char *>(types.data()), qsizetype(types.size() * sizeof(Oid)));
    QByteArray name = m_prepared.value(key);
    if (name.isEmpty() && m_prepared.size() < MaxPrepared) {
        const QByteArray candidate = "chengying_" + QByteArray::number(m_prepared.size() + 1);
        PGresult *prepared = PQprepare(m_conn, candidate.constData(), sql.constData(), count, types.data());
        const bool ok = prepared && PQresultStatus(prepared) == PGRES_COMMAND_OK;
        if (!ok) {
            failResult(prepared);
            PQclear(prepared);
            return false;
        }
        PQclear(prepared);
        m_prepared.insert(key, candidate);
        name = candidate;
    }
    PGresult *raw = name.isEmpty() ? PQexecParams(m_conn, sql.constData(), count, types.data(), data.data(),
                                                  lengths.data(), formats.data(), 1)
                                   : PQexecPrepared(m_conn, name.constData(), count, data.data(), lengths.data(),
                                                    formats.data(), 1);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failResult(raw);
        PQclear(raw);
        return false;
    }
    if (result)
        *result = PgResult(raw);
    else
        PQclear(raw);
    return true;
}

bool PgConnection::execScript(const QByteArray &sql, PgResult *last)
{
    if (!isOpen())
        return failConnection(ConnectionLost);
    PGresult *raw = PQexec(m_conn, sql.constData());
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        failResult(raw);
    if (ok && last)
        *last = PgResult(raw);
    else
        PQclear(raw);
    return ok;
}

namespace {

// Reads the binary COPY format: a header (signature, flags, extension), then
// per row the number of values and each value's length and bytes; -1 as the
// number ends it, -1 as a length is a NULL.
class CopyReader {
public:
    explicit CopyReader(const std::function<void(const QByteArrayView *, int)> &row) : m_row(row) {}

    // Takes one message's bytes; false when they are not the format.
    bool take(QByteArrayView chunk)
    {
        if (m_pending.isEmpty()) {
            const qsizetype used = parse(chunk);
            if (used < 0)
                return false;
            m_pending = chunk.sliced(used).toByteArray();
            return true;
        }
        m_pending.append(chunk);
        const qsizetype used = parse(m_pending);
        if (used < 0)
            return false;
        m_pending.remove(0, used);
        return true;
    }
    bool finished() const { return m_ended && m_pending.isEmpty(); }

private:
    // The bytes of whole rows used; -1 on bytes that are not the format.
    qsizetype parse(QByteArrayView data)
    {
        static constexpr char Signature[] = "PGCOPY\n\377\r\n";
        qsizetype at = 0;
        if (!m_header) {
            if (data.size() < 19)
                return 0;
            if (data.first(11) != QByteArrayView(Signature, 11))
                return -1;
            const qint32 extension = qFromBigEndian<qint32>(data.data() + 15);
            if (extension < 0)
                return -1;
            if (data.size() < 19 + extension)
                return 0;
            at = 19 + extension;
            m_header = true;
        }
        while (!m_ended && data.size() - at >= 2) {
            const qsizetype start = at;
            const qint16 count = qFromBigEndian<qint16>(data.data() + at);
            at += 2;
            if (count == -1) {
                m_ended = true;
                return at;
            }
            if (count < 0)
                return -1;
            m_values.resize(count);
            for (int i = 0; i < count; ++i) {
                if (data.size() - at < 4)
                    return start;
                const qint32 length = qFromBigEndian<qint32>(data.data() + at);
                at += 4;
                if (length < 0) {
                    m_values[i] = QByteArrayView();
                    continue;
                }
                if (data.size() - at < length)
                    return start;
                m_values[i] = data.sliced(at, length);
                at += length;
            }
            m_row(m_values.data(), count);
        }
        return at;
    }

    const std::function<void(const QByteArrayView *, int)> &m_row;
    QByteArray m_pending;
    std::vector<QByteArrayView> m_values;
    bool m_header = false;
    bool m_ended = false;
};

} // namespace

bool PgConnection::copyOut(const QByteArray &sql, const std::function<void(const QByteArrayView *, int)> &row)
{
    if (!isOpen())
        return failConnection(ConnectionLost);
    PGresult *start = PQexec(m_conn, sql.constData());
    if (!start || PQresultStatus(start) != PGRES_COPY_OUT) {
        failResult(start);
        PQclear(start);
        return false;
    }
    PQclear(start);
    CopyReader reader(row);
    bool wellFormed = true;
    char *buffer = nullptr;
    int length;
    while ((length = PQgetCopyData(m_conn, &buffer, 0)) > 0) {
        wellFormed = wellFormed && reader.take(QByteArrayView(buffer, length));
        PQfreemem(buffer);
    }
    // The statement's own outcome comes after the data.
    bool ok = true;
    while (PGresult *end = PQgetResult(m_conn)) {
        if (PQresultStatus(end) != PGRES_COMMAND_OK && ok)
            ok = failResult(end);
        PQclear(end);
    }
    if (ok && (length == -2 || !wellFormed || !reader.finished()))
        ok = failResult(nullptr);
    return ok;
}
