#pragma once

#include "PostgresCluster.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Where a record test keeps its databases: files in a temporary folder, or,
// when the environment says CHENGYING_RECORD_STORE=server, databases on a
// PostgreSQL cluster of the test's own. CTest runs the record tests both
// ways, so that every behaviour they check holds for both stores.
class StoreUnderTest {
public:
    StoreUnderTest();

    // Starts the cluster for a run on the server; false with error() saying
    // why. serverMissing() says whether PostgreSQL is not installed at all,
    // the one reason a run on the server is skipped.
    bool start();
    bool onServer() const { return m_onServer; }
    bool serverMissing() const;
    QString error() const { return m_error; }

    // The address of the database called `name`: a file path in the test's
    // folder, or a database on the cluster, made empty the first time the
    // name is asked for.
    QString address(const QString &name);
    // A file path in the test's folder, whichever store runs.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The first column of the first row of a query on the database `name`,
    // read around the engine; -1 when there is none.
    qint64 rawInt(const QString &name, const QByteArray &sql);
    PostgresCluster *cluster() { return m_cluster.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PostgresCluster> m_cluster;
    QSet<QString> m_made;
    QString m_error;
    bool m_onServer = false;
};
