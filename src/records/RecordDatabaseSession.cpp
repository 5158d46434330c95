#include "RecordDatabaseSession.h"

#include "RecordDatabaseUpgrade.h"
#include "RecordSchema.h"

RecordDatabaseSession::~RecordDatabaseSession()
{
    m_engine.CloseAll();
}

RecordDatabaseSession::OpenResult RecordDatabaseSession::open(const QString &path)
{
    close();
    m_path = path;
    if (!m_engine.Open(path, RecordSchema::DatabaseAlias, true))
        return OpenResult::Failed;
    if (RecordDatabaseUpgrade::isNeeded(m_engine, RecordSchema::DatabaseAlias))
        return OpenResult::NeedsUpgrade;
    return OpenResult::Ready;
}

bool RecordDatabaseSession::upgrade(const QString &scratchPath)
{
    return RecordDatabaseUpgrade::run(m_engine, RecordSchema::DatabaseAlias, m_engine.CurrentPath(), scratchPath).ok;
}

void RecordDatabaseSession::makeCurrent()
{
    m_engine.SetCurrent(RecordSchema::DatabaseAlias);
}

bool RecordDatabaseSession::create(const QString &path)
{
    close();
    if (!CreateRecordDatabase(m_engine, path))
        return false;
    m_path = path;
    return true;
}

void RecordDatabaseSession::close()
{
    m_engine.Close(RecordSchema::DatabaseAlias);
}

bool RecordDatabaseSession::isReadOnly() const
{
    return m_engine.IsReadOnly(RecordSchema::DatabaseAlias);
}

bool RecordDatabaseSession::needsSearchIndex()
{
    return m_engine.SetCurrent(RecordSchema::DatabaseAlias) && !m_engine.HasSearchIndex() && !isReadOnly() &&
           SearchIndex::covers(m_engine.Fields());
}

bool RecordDatabaseSession::buildSearchIndex()
{
    return m_engine.SetCurrent(RecordSchema::DatabaseAlias) && m_engine.BuildSearchIndex();
}

void RecordDatabaseSession::interruptSearchIndex()
{
    m_engine.InterruptSearchIndexBuild();
}

RecordTreeIndex RecordDatabaseSession::buildTree()
{
    return BuildRecordTree(m_engine);
}
