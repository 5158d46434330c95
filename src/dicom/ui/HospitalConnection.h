#pragma once

#include "ArchiveSender.h"
#include "PageContext.h"

#include <QObject>
#include <QStringList>

class ArchiveSender;
class CaptureController;
class DatabaseChooser;
class DicomSettingsRows;
class FilingController;
class FormPage;
class PictureListController;
class SendStatus;
class WorklistController;

// The hospital connection on the main window: the worklist button, the
// settings page's rows and sending filed examinations to the archive. With
// nothing switched on in "set.dll" it shows no button, writes no table and
// says nothing.
class HospitalConnection final : public QObject {
    Q_OBJECT
public:
    HospitalConnection(const PageContext &context, FormPage *form, FilingController *filing, CaptureController *capture,
                       PictureListController *pictures, DatabaseChooser *databases, ArchiveSender::ReportSource reports,
                       QObject *parent = nullptr);

    WorklistController *worklist() const { return m_worklist; }
    ArchiveSender *sender() const { return m_sender; }
    DicomSettingsRows *settingsRows() const { return m_rows; }
    SendStatus *sendStatus() const { return m_status; }

private:
    void onFiled(const ExaminationEntry &entry);

    PictureListController *m_pictures;
    WorklistController *m_worklist;
    ArchiveSender *m_sender;
    DicomSettingsRows *m_rows;
    SendStatus *m_status;
    // The pictures grabbed since the examination in hand began: only these
    // belong to its study.
    QStringList m_grabbed;
};
