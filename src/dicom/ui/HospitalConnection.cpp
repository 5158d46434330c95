/*
 * Wires the hospital connection's parts together. A change stored in the settings rows makes the
 * worklist controller re-apply its settings and the sender act on its waiting examinations. A new
 * examination clears the chosen worklist entry, the sender's examination state and the list of
 * grabbed pictures. Each filing passes the sender the filed entry, the worklist entry still
 * matching its name, and the grabbed pictures still on the picture list.
 */
#include "HospitalConnection.h"

#include "CaptureController.h"
#include "DatabaseChooser.h"
#include "DicomSettingsRows.h"
#include "FilingController.h"
#include "FindControl.h"
#include "PictureListController.h"
#include "SendStatus.h"
#include "TextSpaces.h"
#include "WorklistController.h"

#include <QLabel>

using namespace Qt::StringLiterals;

HospitalConnection::HospitalConnection(const PageContext &context, FormPage *form, FilingController *filing,
                                       CaptureController *capture, PictureListController *pictures,
                                       DatabaseChooser *databases, ArchiveSender::ReportSource reports, QObject *parent)
    : QObject(parent), m_pictures(pictures), m_worklist(new WorklistController(context, form, this)),
      m_sender(new ArchiveSender(context, std::move(reports), this)), m_rows(new DicomSettingsRows(context, this)),
      m_status(new SendStatus(findControl<QLabel>(context.window, u"提示透明标签"_s), m_sender, this))
{
    connect(m_rows, &DicomSettingsRows::changed, m_worklist, &WorklistController::applySettings);
    connect(m_rows, &DicomSettingsRows::changed, m_sender, &ArchiveSender::sendWaiting);
    connect(filing, &FilingController::filed, this, &HospitalConnection::onFiled);
    connect(filing, &FilingController::newExaminationStarted, this, [this] {
        m_worklist->forget();
        m_sender->newExamination();
        m_grabbed.clear();
    });
    connect(capture, &CaptureController::pictureGrabbed, this, [this](const QString &path) { m_grabbed.append(path); });
    connect(databases, &DatabaseChooser::databaseOpened, m_sender, &ArchiveSender::onDatabaseOpened);
}

void HospitalConnection::onFiled(const ExaminationEntry &entry)
{
    // A picture taken off the list is not sent.
    QStringList pictures;
    // Grab order is kept, and a path must be both grabbed since the examination began and still
    // listed: with a, b and c grabbed and b removed from the list, a and c are sent.
    for (const QString &path : std::as_const(m_grabbed)) {
        if (m_pictures->CapturedImagePaths().contains(path))
            pictures.append(path);
    }
    // The filed name has its spaces removed, and entryFor strips the chosen name too, so a name
    // typed with an extra space still matches; with no match the sender gets no worklist entry.
    m_sender->queueExamination(entry, m_worklist->entryFor(withoutSpaces(entry.name)), pictures);
}
