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
    // The tree is read while the rows are checked; it is dropped with the
    // file when the check fails.
    std::optional<RecordTreeIndex> tree;
    if (!m_engine.Open(path, RecordSchema::DatabaseAlias, true, [&] { tree = BuildRecordTree(m_engine); }))
        return OpenResult::Failed;
    if (RecordDatabaseUpgrade::isNeeded(m_engine, RecordSchema::DatabaseAlias))
        return OpenResult::NeedsUpgrade;
    m_openedTree = std::move(tree);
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
    m_openedTree.reset();
    m_engine.Close(RecordSchema::DatabaseAlias);
}

bool RecordDatabaseSession::isReadOnly() const
{
    return m_engine.IsReadOnly(RecordSchema::DatabaseAlias);
}

RecordTreeIndex RecordDatabaseSession::buildTree()
{
    if (m_openedTree) {
        RecordTreeIndex tree = *std::move(m_openedTree);
        m_openedTree.reset();
        return tree;
    }
    return BuildRecordTree(m_engine);
}
