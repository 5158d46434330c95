#pragma once

#include "PageContext.h"

#include <QObject>

class QLineEdit;
class QModelIndex;
class QPushButton;
class QTreeView;
class RecordsPage;
class SearchResultModel;

// The search group `搜索分组框` of the records page: "搜索" lists the records
// that match the four criteria, "清空" empties the criteria but the patient's
// name and the list, and a click on a found record opens it in the record
// tree and the record view.
class SearchController final : public QObject {
    Q_OBJECT
public:
    SearchController(const PageContext &context, RecordsPage *records, QObject *parent = nullptr);

    SearchResultModel *results() const { return m_results; }

    void RunSearch();
    void clear();

private:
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
};
