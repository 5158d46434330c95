/*
 * Connects the knowledge and help viewers to the help file. Each viewer gets load() as its
 * resource loader. Each radio button shows its page, and the first button of each list starts out
 * checked. On a switch to either tab the help file is ensured first, and then the checked button's
 * page is shown. load() accepts only addresses into the current help file. It verifies that file
 * again on every HTML page and serves the page's other resources from the same CompiledHelp.
 */
#include "HelpPages.h"

#include "FindControl.h"
#include "HelpAddress.h"
#include "HelpFile.h"
#include "HintLine.h"
#include "ProcessValues.h"
#include "ResourceBrowser.h"
#include "TabControl.h"

#include <QRadioButton>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Title, detail and address are HTML-escaped, so any text in the address shows as text.
QString errorPage(const QString &title, const QString &detail, const QUrl &address)
{
    return u"<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:14px\">"
           "<h3>"_s +
           title.toHtmlEscaped() + u"</h3><p>"_s + detail.toHtmlEscaped() + u"</p><p style=\"color:#666666\">"_s +
           address.toDisplayString().toHtmlEscaped() + u"</p></body></html>"_s;
}

} // namespace

HelpPages::HelpPages(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context),
      m_knowledge(findControl<ResourceBrowser>(context.window, u"知识超文本浏览框"_s)),
      m_help(findControl<ResourceBrowser>(context.window, u"帮助超文本浏览框"_s))
{
    // The loader and the radio connections are set once per viewer and list, with each lambda
    // capturing its own viewer and page.
    const auto wire = [this](ResourceBrowser *viewer, std::span<const HelpTopic> topics) {
        viewer->setLoader([this](int type, const QUrl &address) { return load(type, address); });
        for (const HelpTopic &topic : topics) {
            auto *radio = findControl<QRadioButton>(m_context.window, QString::fromUtf16(topic.radio));
            const QString page = QString::fromUtf16(topic.page);
            connect(radio, &QRadioButton::clicked, this, [this, viewer, page] { ShowHelpPage(viewer, page); });
        }
    };
    wire(m_knowledge, HelpTopics::Knowledge);
    wire(m_help, HelpTopics::Help);
    // Checking the first button of each list makes sure showFirstSelected finds a page before the
    // user picks one.
    findControl<QRadioButton>(context.window, QString::fromUtf16(HelpTopics::Knowledge.front().radio))
        ->setChecked(true);
    findControl<QRadioButton>(context.window, QString::fromUtf16(HelpTopics::Help.front().radio))->setChecked(true);
    connect(findControl<TabControl>(context.window, u"高级选择夹1"_s), &TabControl::currentChanged, this,
            &HelpPages::onPageChanged);
}

QString HelpPages::helpFilePath() const
{
    return HelpFile::pathIn(m_context.values->RunDirectory);
}

void HelpPages::ShowHelpPage(ResourceBrowser *viewer, const QString &page)
{
    viewer->showAddress(HelpAddress::make(helpFilePath(), page));
}

void HelpPages::onPageChanged(int index)
{
    // Only the knowledge and help tabs check the help file, and they do it before the page is
    // loaded, so a rewritten file is in place when the viewer asks for it.
    if (index == HelpTopics::KnowledgePageIndex || index == HelpTopics::HelpPageIndex) {
        // A failed write is not reported: the viewer then says what it finds.
        HelpFile::EnsureHelpFile(helpFilePath());
        if (index == HelpTopics::KnowledgePageIndex)
            showFirstSelected(m_knowledge, HelpTopics::Knowledge);
        else
            showFirstSelected(m_help, HelpTopics::Help);
    }
    // The hint line is cleared on every tab change, not only on the help tabs.
    m_context.hint->clear();
}

void HelpPages::showFirstSelected(ResourceBrowser *viewer, std::span<const HelpTopic> topics)
{
    // The first checked button in table order decides the page, and with none checked nothing is
    // shown.
    for (const HelpTopic &topic : topics) {
        if (findControl<QRadioButton>(m_context.window, QString::fromUtf16(topic.radio))->isChecked()) {
            ShowHelpPage(viewer, QString::fromUtf16(topic.page));
            return;
        }
    }
}

QVariant HelpPages::load(int type, const QUrl &address)
{
    const bool isPage = type == QTextDocument::HtmlResource;
    // The fragment is dropped before splitting, so "…::/x.htm#part" is read as "/x.htm".
    const std::optional<HelpAddress::Parts> parts = HelpAddress::split(address.adjusted(QUrl::RemoveFragment));
    // A failure gives a page that explains it for HTML, but an empty QVariant for images and other
    // resources.
    if (!parts || parts->file != helpFilePath()) {
        if (!isPage)
            return {};
        return errorPage(u"无法显示此页"_s, u"此地址不在本程序的帮助文件中。"_s, address);
    }
    // Every page is checked against the carried digest; its pictures and
    // style sheet then come from the same verified copy.
    if (isPage) {
        // Only HTML pages re-open the file. Resources rely on the last open, and a failed open
        // makes their reads fail too.
        switch (m_file.open(parts->file)) {
        case CompiledHelp::Status::Ok:
            break;
        case CompiledHelp::Status::Missing:
            return errorPage(u"无法显示此页"_s,
                             u"帮助文件不存在。请切换到其他页面再回到本页，程序会重新写出帮助文件。"_s, address);
        case CompiledHelp::Status::Damaged:
            return errorPage(u"无法显示此页"_s,
                             u"帮助文件已被改动或损坏。请切换到其他页面再回到本页，程序会重新写出帮助文件。"_s,
                             address);
        case CompiledHelp::Status::Unreadable:
            return errorPage(u"无法显示此页"_s, u"帮助文件无法读取。"_s, address);
        }
    }
    // A page missing from the file gives an explaining page for HTML and nothing for resources.
    const std::optional<QByteArray> bytes = m_file.read(parts->page);
    if (!bytes) {
        if (!isPage)
            return {};
        return errorPage(u"无法显示此页"_s, u"帮助文件中没有这一页。"_s, address);
    }
    // HTML and style sheets are decoded as UTF-8 text, and other resources such as pictures go
    // back as raw bytes.
    if (isPage || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*bytes);
    return *bytes;
}
