// Developer tool: renders every page of the main window to PNG files, so the
// layout can be looked at without clicking through a login, and every page of
// the help file as the knowledge and help viewers show it, at full length.
#include "HelpTopics.h"
#include "MainWindow.h"
#include "ResourceBrowser.h"
#include "TabControl.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>

#include <span>

namespace {

// Shows each topic in its viewer and draws the whole document, not only the
// part the viewer's window shows.
void renderTopics(MainWindow &w, int tab, const QString &viewerName, std::span<const HelpTopic> topics, const QDir &out)
{
    w.tabs()->setCurrentIndex(tab);
    auto *viewer = w.control<ResourceBrowser>(viewerName);
    for (const HelpTopic &topic : topics) {
        w.control<QRadioButton>(QString::fromUtf16(topic.radio))->click();
        QApplication::processEvents();
        QTextDocument *doc = viewer->document();
        doc->setTextWidth(viewer->viewport()->width());
        QImage image(doc->size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc->drawContents(&painter);
        painter.end();
        QString name = QString::fromUtf16(topic.page).mid(1);
        name.chop(4);
        image.save(out.filePath(QStringLiteral("help-%1.png").arg(name)));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyWorkstationLook(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir run, desktop;
    MainWindowServices services;
    services.desktopFolder = desktop.path();
    MainWindow w(run.path(), services);
    for (int i = 0; i < w.tabs()->count(); ++i) {
        w.tabs()->setPageEnabled(i, true);
        w.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        w.grab().save(QDir(out).filePath(QStringLiteral("page%1.png").arg(i)));
    }
    renderTopics(w, HelpTopics::KnowledgePageIndex, QStringLiteral("知识超文本浏览框"), HelpTopics::Knowledge,
                 QDir(out));
    renderTopics(w, HelpTopics::HelpPageIndex, QStringLiteral("帮助超文本浏览框"), HelpTopics::Help, QDir(out));
    return 0;
}
