#pragma once

#include <QTextBrowser>

#include <functional>

// An HTML viewer whose pages, pictures and style sheets all come from one
// function its owner sets, never from the file system: a page asks for its
// resources by addresses that are resolved against the page's own address
// first. Without a function nothing loads.
class ResourceBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using Loader = std::function<QVariant(int type, const QUrl &address)>;

    explicit ResourceBrowser(QWidget *parent = nullptr);

    void setLoader(Loader loader);

    // Shows address, loading it again when it is the address shown already.
    void showAddress(const QUrl &address);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    Loader m_loader;
};
