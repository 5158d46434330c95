/*
 * Validates AE titles, hosts and ports, and reads the DICOM settings into a DicomSetup, filling in
 * defaults for the own AE title and station name and keeping the UID root only when it has the
 * expected form. ensureUidRoot creates and stores a root once and then reads it back, so it
 * returns only what read() accepts.
 */
#include "DicomSetup.h"

#include "SettingsStore.h"
#include "StudyObjects.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace DicomNames {

bool isValidAeTitle(const QString &title)
{
    // A title made only of spaces fails through trimmed(), while the length limit counts the
    // untrimmed characters.
    if (title.isEmpty() || title.size() > 16 || title.trimmed().isEmpty())
        return false;
    for (const QChar c : title) {
        // Only printable ASCII is allowed, without backslash, which separates values in DICOM.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'\\')
            return false;
    }
    return true;
}

bool isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        // Colons admit IPv6 literals; brackets are not accepted.
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'-' || u == u':';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace DicomNames

QString DicomPeer::problem() const
{
    if (!DicomNames::isValidAeTitle(aeTitle))
        return u"AE名称应为1至16个英文字母、数字或符号"_s;
    if (!DicomNames::isValidHost(host))
        return u"主机地址不正确"_s;
    if (port < 1 || port > 65535)
        return u"端口应在1至65535之间"_s;
    return {};
}

DicomSetup DicomSetup::read(const SettingsStore &settings)
{
    namespace K = SettingKeys;
    // A peer is on only when its switch reads exactly "1" after trimming; anything else, empty
    // included, leaves it off.
    auto peer = [&](const SettingKey &ae, const SettingKey &host, const SettingKey &port, const SettingKey &on) {
        DicomPeer p;
        p.aeTitle = settings.read(ae).trimmed();
        p.host = settings.read(host).trimmed();
        p.port = settings.readNumber(port);
        p.on = settings.read(on).trimmed() == u"1"_s;
        return p;
    };
    DicomSetup s;
    s.ownAeTitle = settings.read(K::DicomOwnAeTitle).trimmed();
    if (s.ownAeTitle.isEmpty())
        s.ownAeTitle = QString::fromUtf16(K::DicomOwnAeTitle.defaultText);
    s.worklist = peer(K::WorklistAeTitle, K::WorklistHost, K::WorklistPort, K::WorklistOn);
    s.archive = peer(K::ArchiveAeTitle, K::ArchiveHost, K::ArchivePort, K::ArchiveOn);
    s.stationName = settings.read(K::DicomStationName).trimmed();
    if (s.stationName.isEmpty())
        s.stationName = s.ownAeTitle;
    s.institutionName = settings.read(K::DicomInstitutionName).trimmed();
    s.patientIdPrefix = settings.read(K::DicomPatientIdPrefix).trimmed();
    const QString root = settings.read(K::DicomUidRoot).trimmed();
    // Accepts only 2.25. followed by a decimal number with no leading zero and at most 29 digits;
    // "2.25.0123" fails, and a rejected root leaves uidRoot empty.
    static const QRegularExpression uidRoot(u"^2\\.25\\.[1-9][0-9]{0,28}$"_s);
    if (uidRoot.match(root).hasMatch())
        s.uidRoot = root;
    return s;
}

QString DicomSetup::ensureUidRoot(const SettingsStore &settings)
{
    if (const QString root = read(settings).uidRoot; !root.isEmpty())
        return root;
    const QString root = StudyObjects::newUidRoot();
    // When the write fails, the caller gets an empty string and the toolkit's root is used.
    if (!settings.write(SettingKeys::DicomUidRoot, root))
        return {};
    // The value is read back through read(), so a stored root that fails the pattern there returns
    // empty.
    return read(settings).uidRoot;
}
