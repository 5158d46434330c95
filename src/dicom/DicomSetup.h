#pragma once

#include <QString>

class SettingsStore;

// One DICOM peer as the settings page keeps it: who it is, where it listens
// and whether the workstation talks to it at all.
struct DicomPeer {
    QString aeTitle;
    QString host;
    int port = 104;
    bool on = false;

    // Why the peer cannot be reached as set ("" when it can): a missing or
    // malformed AE title, host or port.
    QString problem() const;
};

// The hospital connection from "set.dll", section "dicom". Nothing is on
// until the user switches a peer on.
struct DicomSetup {
    QString ownAeTitle;
    DicomPeer worklist;
    DicomPeer archive;
    QString stationName;     // empty in the settings: the own AE title
    QString institutionName;
    QString patientIdPrefix;
    QString uidRoot;         // empty until ensureUidRoot made it

    static DicomSetup read(const SettingsStore &settings);
    // The installation's UID root, made and stored the first time; empty
    // (the toolkit's root is used) when it cannot be stored.
    static QString ensureUidRoot(const SettingsStore &settings);
};

namespace DicomNames {

// An AE title holds 1 to 16 characters of the default repertoire, no
// backslash and not only spaces.
bool isValidAeTitle(const QString &title);
// A host name or address: letters, digits, '.', '-', ':' (IPv6), at most 253.
bool isValidHost(const QString &host);

} // namespace DicomNames
