#pragma once

#include "RecordTreeIndex.h"

// Whatever shows the record tree (the records page's tree model). The record
// store fills it at login and empties it when the database is closed.
class RecordTreeSink {
public:
    virtual ~RecordTreeSink() = default;
    virtual void replaceTree(RecordTreeIndex tree) = 0;
    virtual void clearTree() = 0;
};
