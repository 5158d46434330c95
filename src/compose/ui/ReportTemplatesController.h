#pragma once

#include "PageContext.h"
#include "ReportTemplates.h"

#include <QObject>

class OrganPanel;
class ReportTemplateWindow;

// The department's report templates: read from the record database at
// login, handed to the organ panel, kept and changed through the window
// "报告模板" (the settings page's button "报告模板按钮"), exported to and
// imported from a file. Every change is saved in the database first and
// takes effect only when the save succeeded.
class ReportTemplatesController final : public QObject {
    Q_OBJECT
public:
    ReportTemplatesController(const PageContext &context, OrganPanel *organs, QObject *parent = nullptr);

    const ReportTemplates &templates() const { return m_templates; }
    ReportTemplateWindow *window() const { return m_window; }

    // Reads the templates of the database just opened.
    void load();
    // The database closes: nothing of its templates stays in use.
    void forget();
    void showWindow();
    // Saves `next` in place of the templates in use; false (the doctor told
    // why) leaves everything as it was.
    bool save(const ReportTemplates &next);
    void exportTemplates();
    void importTemplates();

signals:
    void changed();

private:
    void use(const ReportTemplates &templates);
    void notify(const QString &text, bool warning = false);

    PageContext m_s;
    OrganPanel *m_organs;
    ReportTemplates m_templates;
    ReportTemplateWindow *m_window = nullptr;
};
