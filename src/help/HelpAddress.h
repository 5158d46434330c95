#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address of a page of the help file, as the viewers use it:
// "its:" + help file path + "::" + page, for example
// its:/home/b/澄影/澄影超声工作站使用帮助.chm::/参考值.htm. A page address
// taken relative to another ("images/x.png") stays inside the same file.
namespace HelpAddress {

QUrl make(const QString &helpFilePath, const QString &page);

struct Parts {
    QString file;
    // From the root of the help file, beginning with "/".
    QString page;
};

// The help file and the page an address names; nothing for any other address.
std::optional<Parts> split(const QUrl &address);

} // namespace HelpAddress
