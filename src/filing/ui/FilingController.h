#pragma once

#include "Filing.h"
#include "FindControl.h"
#include "PageContext.h"

#include <QByteArray>
#include <QObject>

class CaptureController;
class OrganPanel;
class PictureListController;
class RecordsPage;

// 记录备案 and 新建 on the diagnosis page: files the form as an examination
// record with its report picture, grows the record tree by the new nodes,
// shows the examination on the records page and learns new departments and
// doctors; then clears the form for the next patient.
class FilingController final : public QObject {
    Q_OBJECT
public:
    FilingController(const PageContext &context, OrganPanel *organs, RecordsPage *records, CaptureController *capture,
                     PictureListController *pictures, QObject *parent = nullptr);

    void FileExamination();
    void StartNewExamination();
    void StartNewExaminationWithGrab();

signals:
    // The examination is in the record database (its transaction committed);
    // `entry` is what was filed.
    void filed(const ExaminationEntry &entry);
    // The form was cleared for the next patient.
    void newExaminationStarted();

private:
    ExaminationEntry readForm() const;
    // The checks before filing that the settings page leaves on; true when
    // nothing was found or the doctor files anyway.
    bool confirmReport() const;
    // Why a name on the form cannot be kept in the settings file's lists, or
    // nothing when every name can.
    static QString unstorableName(const ExaminationEntry &entry);
    // The whole of `模拟诊断画板` as a JPEG file of quality 75; empty when the
    // board holds no picture. False when a picture could not be encoded.
    bool reportPicture(QByteArray *jpeg) const;
    // The lists learn a new name only once the settings file holds it; false
    // when the file could not be written.
    bool learnDepartment(const QString &department, const QString &doctor);
    bool learnExaminingDoctor(const QString &doctor);
    void clearForm();
    void setCaption(const QString &caption);
    template <typename T> T *control(const QString &name) const { return findControl<T>(m_s.window, name); }

    PageContext m_s;
    OrganPanel *m_organs;
    RecordsPage *m_records;
    CaptureController *m_capture;
    PictureListController *m_pictures;
};
