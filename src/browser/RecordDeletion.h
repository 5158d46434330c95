#pragma once

#include "DatabaseFailure.h"

#include <QDateTime>
#include <QString>

class RecordEngine;

// Counting and deleting whole subtrees of the record tree in the table. A
// node's subtree is the node and the records after it up to the first later
// record whose 父项索引 is at most its own: a contiguous run, since the table
// is the tree in pre-order. All functions work on the current database.
namespace RecordDeletion {

// Makes the record with this 项目索引 current; false (on the first record) when none has it.
bool GoToNode(RecordEngine &engine, int index);

// The index of the last node of the subtree of `a`; -1 when no node has index a.
int LastInSubtree(RecordEngine &engine, int a);

struct Outcome {
    bool ok = false;
    int first = -1; // the run removed, first..last
    int last = -1;
    int examinations = 0;
    DatabaseFailure failure;
};

// Deletes the node `a` and its subtree, renumbers the records after the run
// so that 项目索引 is the position again (父项索引 follows where the parent
// moved), stores an expanded parent as collapsed, and logs the deletion with
// its time, the node's path and the names of the examinations: all in one
// transaction, so a failure leaves the table and the log as they were.
Outcome DeleteSubtree(RecordEngine &engine, int a, const QDateTime &time);

// The node to select after deleting the node `s` whose parent was `q`: the
// next sibling that moved into its place, else the node before the run; when
// the last of several years went, the new last year. -1 when the table is empty.
int SelectionAfterDeletion(RecordEngine &engine, int s, int q);

// The path of a node in the tree: the texts from its year down, joined by "\".
QString PathOf(RecordEngine &engine, int index);

// The day part of an examination's text: what stands before the first "—".
QString DayOf(const QString &examinationText);
// Examinations of month m whose text is the day, "—" and a name.
int DayCount(RecordEngine &engine, int month, const QString &day);
int MonthCount(RecordEngine &engine, int month);
// The year's descendants without its month folders.
int YearCount(RecordEngine &engine, int year);

} // namespace RecordDeletion
