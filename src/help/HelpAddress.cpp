/*
 * Builds and splits help-page addresses. For example, make("/a/h.chm", "/x.htm") gives
 * its:/a/h.chm::/x.htm.
 */
#include "HelpAddress.h"

using namespace Qt::StringLiterals;

namespace HelpAddress {

QUrl make(const QString &helpFilePath, const QString &page)
{
    QUrl url;
    url.setScheme(u"its"_s);
    url.setPath(helpFilePath + u"::"_s + page, QUrl::DecodedMode);
    return url;
}

std::optional<Parts> split(const QUrl &address)
{
    if (address.scheme() != u"its"_s)
        return std::nullopt;
    const QString path = address.path(QUrl::FullyDecoded);
    const qsizetype mark = path.lastIndexOf(u"::/"_s);
    // mark <= 0 rejects addresses with no "::/" and addresses with an empty file part.
    if (mark <= 0)
        return std::nullopt;
    Parts parts{path.left(mark), path.mid(mark + 2)};
    // "..", "." and doubled slashes have no place in a page name.
    const QStringList steps = parts.page.mid(1).split(u'/');
    // "/a//b.htm" splits into "a", "" and "b.htm" and is refused, and so is "/" alone.
    for (const QString &step : steps)
        if (step.isEmpty() || step == u"."_s || step == u".."_s)
            return std::nullopt;
    return parts;
}

} // namespace HelpAddress
