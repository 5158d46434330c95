/*
 * Routes every resource request of the text browser through the stored loader, after resolving
 * relative addresses against the page shown.
 */
#include "ResourceBrowser.h"

ResourceBrowser::ResourceBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // Clicked links are not handed to the system's browser.
    setOpenExternalLinks(false);
}

void ResourceBrowser::setLoader(Loader loader)
{
    m_loader = std::move(loader);
}

void ResourceBrowser::showAddress(const QUrl &address)
{
    // An address already shown is reloaded so its content is fetched again through loadResource.
    if (source() == address)
        reload();
    else
        setSource(address);
}

QVariant ResourceBrowser::loadResource(int type, const QUrl &name)
{
    if (!m_loader)
        return {};
    const QUrl address = name.isRelative() ? source().resolved(name) : name;
    return m_loader(type, address);
}
