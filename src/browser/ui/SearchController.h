#pragma once

#include "PageContext.h"
#include "RecordSearch.h"

#include <QObject>

class QLineEdit;
class QModelIndex;
class QPushButton;
class QTreeView;
class RecordsPage;
class SearchJob;
class SearchResultModel;

// The search group `搜索分组框` of the records page: "搜索" lists the records
// that match the four criteria, "清空" empties the criteria but the patient's
// name and the list, and a click on a found record opens it in the record
// tree and the record view. The index is read on a worker thread and found
// records are listed as they come; while it runs, the button ("正搜索中…")
// stops it, and a new search or "清空" stops it too. An index found damaged
// is made anew from the records before the search reads it.
class SearchController final : public QObject {
    Q_OBJECT
public:
    SearchController(const PageContext &context, RecordsPage *records, QObject *parent = nullptr);

    SearchResultModel *results() const { return m_results; }

    void RunSearch();
    void clear();
    bool isSearching() const { return m_job != nullptr; }
    // Stops a running search; what it found stays listed.
    void stop();

private:
    // Starts the search of `criteria` from the index, or tests every record
    // when the index cannot answer.
    void startSearch(const SearchCriteria &criteria);
    void onFound();
    void onFinished();
    // Makes a damaged index anew on a worker thread, the window painting
    // meanwhile; false when it is still damaged (the search then tests every
    // record). A failed rebuild is not tried again on the same database.
    bool repairSearchIndex();
    void onResultClicked(const QModelIndex &index);
    template <typename T> T *control(const QString &name) const;

    PageContext m_s;
    RecordsPage *m_records;
    QLineEdit *m_name;
    QLineEdit *m_referrer;
    QLineEdit *m_examiner;
    QLineEdit *m_keyword;
    QPushButton *m_searchButton;
    QTreeView *m_list;
    SearchResultModel *m_results;
    SearchJob *m_job = nullptr;
    SearchCriteria m_criteria; // of the running search
    QString m_repairFailedFor; // the database whose index could not be made anew
};
