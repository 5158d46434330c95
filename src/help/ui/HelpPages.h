#pragma once

#include "CompiledHelp.h"
#include "HelpTopics.h"
#include "PageContext.h"

#include <QObject>

#include <span>

class ResourceBrowser;
class QUrl;
class QVariant;

// The knowledge page and the help page: their radio buttons choose a page of
// the help file, which the page's viewer shows through chmlib. Entering
// either page first makes sure the run directory holds an intact help file.
class HelpPages final : public QObject {
    Q_OBJECT
public:
    HelpPages(const PageContext &context, QObject *parent = nullptr);

    QString helpFilePath() const;

    // Makes viewer show page of the help file in the run directory.
    void ShowHelpPage(ResourceBrowser *viewer, const QString &page);

private:
    void onPageChanged(int index);
    void showFirstSelected(ResourceBrowser *viewer, std::span<const HelpTopic> topics);
    QVariant load(int type, const QUrl &address);

    PageContext m_context;
    ResourceBrowser *m_knowledge;
    ResourceBrowser *m_help;
    CompiledHelp m_file;
};
