/*
 * Wires the DICOM part of the settings page: for each peer in RowTable, worklist and archive, its
 * save and test buttons and edit limits, plus the workstation's own AE title and a dialog of the
 * details sent in every object. Controls are looked up in the window by object name, made of a
 * row's prefix and a fixed suffix. Saving checks the typed values, writes them one setting at a
 * time, tells the user and emits changed. Testing runs a DICOM echo on a one-job pool and restores
 * the test button when the answer comes; the destructor raises the stop flag and waits for it.
 */
#include "DicomSettingsRows.h"

#include "Background.h"
#include "Button.h"
#include "DicomNetwork.h"
#include "FindControl.h"
#include "MessageBoxes.h"
#include "OkCancelButtons.h"
#include "SettingsStore.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

namespace K = SettingKeys;

// One row per peer: the prefix of its control names, its title in messages, and its four setting
// keys.
const struct {
    const char16_t *prefix;
    const char16_t *title;
    const SettingKey *ae, *host, *port, *on;
} RowTable[] = {
    {u"工作列表", u"工作列表服务器", &K::WorklistAeTitle, &K::WorklistHost, &K::WorklistPort, &K::WorklistOn},
    {u"归档", u"影像归档服务器", &K::ArchiveAeTitle, &K::ArchiveHost, &K::ArchivePort, &K::ArchiveOn},
};

// What every object sent says of this workstation, with the longest value
// its DICOM element holds.
const struct {
    // The order counts: saveDetails indexes this table by the dialog's edit order, and showDetails
    // gives the first edit, the station name, its placeholder.
    const char16_t *edit;
    const char16_t *title;
    const SettingKey *key;
    int maxLength;
} DetailTable[] = {
    {u"站点名称编辑框", u"站点名称", &K::DicomStationName, 16},
    {u"医院名称编辑框", u"医院名称", &K::DicomInstitutionName, 64},
    {u"病人号前缀编辑框", u"病人号前缀", &K::DicomPatientIdPrefix, 16},
};

// A value of a DICOM string element: no control character and no `\`,
// which separates values.
bool isStorableDetail(const QString &text)
{
    // Example: "A\B" is refused, as is any text with a tab or line break.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == u'\\')
            return false;
    return true;
}

} // namespace

template <typename T> T *DicomSettingsRows::control(const QString &name) const
{
    return findControl<T>(m_s.window, name);
}

DicomSettingsRows::DicomSettingsRows(const PageContext &context, QObject *parent) : QObject(parent), m_s(context)
{
    for (const auto &r : RowTable) {
        const Row row{r.prefix, r.title, *r.ae, *r.host, *r.port, *r.on};
        const QString prefix = QString::fromUtf16(r.prefix);
        // The row is copied into each handler, so the table entry need not outlive it.
        connect(control<Button>(prefix + u"确定按钮"_s), &QPushButton::clicked, this, [this, row] { save(row); });
        connect(control<Button>(prefix + u"测试按钮"_s), &QPushButton::clicked, this, [this, row] { test(row); });
        // 16 for an AE title, 253 for a host name, 5 for a port up to 65535.
        control<QLineEdit>(prefix + u"AE编辑框"_s)->setMaxLength(16);
        control<QLineEdit>(prefix + u"主机编辑框"_s)->setMaxLength(253);
        control<QLineEdit>(prefix + u"端口编辑框"_s)->setMaxLength(5);
    }
    control<QLineEdit>(u"本机AE编辑框"_s)->setMaxLength(16);
    connect(control<Button>(u"本机AE确定按钮"_s), &QPushButton::clicked, this, &DicomSettingsRows::saveOwnAeTitle);
    connect(control<Button>(u"本机信息按钮"_s), &QPushButton::clicked, this, &DicomSettingsRows::showDetails);
    load();
}

DicomSettingsRows::~DicomSettingsRows()
{
    m_stopping->store(true);
    m_pool.waitForDone();
}

void DicomSettingsRows::load()
{
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    for (const auto &r : RowTable) {
        const QString prefix = QString::fromUtf16(r.prefix);
        // Rows are matched to the setup by prefix; any prefix other than 工作列表 reads the archive.
        const DicomPeer &peer = prefix == u"工作列表"_s ? setup.worklist : setup.archive;
        control<QCheckBox>(prefix + u"启用复选框"_s)->setChecked(peer.on);
        control<QLineEdit>(prefix + u"AE编辑框"_s)->setText(peer.aeTitle);
        control<QLineEdit>(prefix + u"主机编辑框"_s)->setText(peer.host);
        control<QLineEdit>(prefix + u"端口编辑框"_s)->setText(QString::number(peer.port));
    }
    control<QLineEdit>(u"本机AE编辑框"_s)->setText(setup.ownAeTitle);
}

DicomPeer DicomSettingsRows::typedPeer(const Row &row) const
{
    const QString prefix = QString::fromUtf16(row.prefix);
    DicomPeer peer;
    peer.on = control<QCheckBox>(prefix + u"启用复选框"_s)->isChecked();
    peer.aeTitle = control<QLineEdit>(prefix + u"AE编辑框"_s)->text().trimmed();
    peer.host = control<QLineEdit>(prefix + u"主机编辑框"_s)->text().trimmed();
    bool ok = false;
    // Text that is not a number becomes port 0.
    peer.port = control<QLineEdit>(prefix + u"端口编辑框"_s)->text().trimmed().toInt(&ok);
    if (!ok)
        peer.port = 0;
    return peer;
}

void DicomSettingsRows::save(const Row &row)
{
    const DicomPeer peer = typedPeer(row);
    const QString title = QString::fromUtf16(row.title);
    // A peer that is off may be half filled in; one that is on must be reachable as set.
    if (const QString problem = peer.problem(); peer.on && !problem.isEmpty()) {
        m_s.messages->notify(m_s.window, u"提示"_s, title + u"的设置有误："_s + problem + u"。"_s,
                             MessageBoxes::Icon::None);
        return;
    }
    const SettingsStore &settings = *m_s.settings;
    // Writing stops at the first failure, so the keys before it stay written. Port 0 and "off" are
    // stored as empty text.
    const bool stored = settings.write(row.ae, peer.aeTitle) && settings.write(row.host, peer.host) &&
                        settings.write(row.port, peer.port > 0 ? QString::number(peer.port) : QString()) &&
                        settings.write(row.on, peer.on ? u"1"_s : QString());
    if (!stored) {
        m_s.messages->notify(m_s.window, u"提示"_s, settings.writeFailureText(), MessageBoxes::Icon::Warning);
        return;
    }
    m_s.messages->notify(m_s.window, u"操作成功"_s,
                         title + (peer.on ? u"已启用。"_s : u"已关闭。"_s), MessageBoxes::Icon::Information);
    emit changed();
}

void DicomSettingsRows::saveOwnAeTitle()
{
    const QString title = control<QLineEdit>(u"本机AE编辑框"_s)->text().trimmed();
    // Checked before writing, so an invalid title never reaches the settings.
    if (!DicomNames::isValidAeTitle(title)) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"本机AE名称应为1至16个英文字母、数字或符号。"_s,
                             MessageBoxes::Icon::None);
        return;
    }
    if (!m_s.settings->write(SettingKeys::DicomOwnAeTitle, title)) {
        m_s.messages->notify(m_s.window, u"提示"_s, m_s.settings->writeFailureText(), MessageBoxes::Icon::Warning);
        return;
    }
    m_s.messages->notify(m_s.window, u"操作成功"_s, u"本机AE名称设置成功。"_s, MessageBoxes::Icon::Information);
    emit changed();
}

void DicomSettingsRows::showDetails()
{
    // Deleted on close, so each click builds a fresh dialog from the stored values.
    auto *dialog = new QDialog(m_s.window);
    dialog->setObjectName(u"本机信息窗口"_s);
    dialog->setWindowTitle(u"本机信息"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFont(m_s.window->font());
    auto *form = new QFormLayout(dialog);
    QList<QLineEdit *> edits;
    for (const auto &d : DetailTable) {
        auto *edit = new QLineEdit(m_s.settings->read(*d.key).trimmed(), dialog);
        edit->setObjectName(QString::fromUtf16(d.edit));
        edit->setMaxLength(d.maxLength);
        edit->setMinimumWidth(240);
        form->addRow(QString::fromUtf16(d.title), edit);
        edits << edit;
    }
    // An empty station name sends the AE title.
    edits.first()->setPlaceholderText(DicomSetup::read(*m_s.settings).ownAeTitle);
    auto *buttons = okCancelButtons(dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"本机信息确定按钮"_s);
    // The dialog is accepted only when saveDetails succeeds, so bad values leave it open for
    // correction.
    disconnect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, edits] {
        QStringList values;
        for (const QLineEdit *edit : edits)
            values << edit->text().trimmed();
        if (saveDetails(values))
            dialog->accept();
    });
    form->addRow(buttons);
    dialog->open();
}

bool DicomSettingsRows::saveDetails(const QStringList &values)
{
    // Every value is checked before any is written. Example: a station name of 17 characters is
    // refused, naming 站点名称 and 16.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto &d = DetailTable[i];
        if (values[i].size() > d.maxLength || !isStorableDetail(values[i])) {
            m_s.messages->notify(m_s.window, u"提示"_s,
                                 u"%1最多%2个字符，且不能含有“\\”。"_s.arg(QString::fromUtf16(d.title)).arg(d.maxLength),
                                 MessageBoxes::Icon::None);
            return false;
        }
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Writing stops at the first failure; the values before it stay written.
        if (!m_s.settings->write(*DetailTable[i].key, values[i])) {
            m_s.messages->notify(m_s.window, u"提示"_s, m_s.settings->writeFailureText(),
                                 MessageBoxes::Icon::Warning);
            return false;
        }
    }
    m_s.messages->notify(m_s.window, u"操作成功"_s, u"本机信息设置成功。"_s, MessageBoxes::Icon::Information);
    emit changed();
    return true;
}

void DicomSettingsRows::test(const Row &row)
{
    const DicomPeer peer = typedPeer(row);
    const QString title = QString::fromUtf16(row.title);
    // Unlike save, a problem is refused here even for a peer switched off, since an echo needs a
    // full address.
    if (const QString problem = peer.problem(); !problem.isEmpty()) {
        m_s.messages->notify(m_s.window, u"提示"_s, title + u"的设置有误："_s + problem + u"。"_s,
                             MessageBoxes::Icon::None);
        return;
    }
    // The typed, unsaved own AE title is used; an invalid one falls back to the setting's default.
    QString own = control<QLineEdit>(u"本机AE编辑框"_s)->text().trimmed();
    if (!DicomNames::isValidAeTitle(own))
        own = QString::fromUtf16(SettingKeys::DicomOwnAeTitle.defaultText);
    auto *button = control<Button>(QString::fromUtf16(row.prefix) + u"测试按钮"_s);
    // Disabled until the answer comes, so one row runs one test at a time.
    button->setEnabled(false);
    button->setText(u"测试中…"_s);
    runInBackground(
        m_pool, this, [peer, own, stopping = m_stopping] { return DicomNetwork::echo(peer, own, stopping.get()); },
        [this, button, title, peer](const QString &error) {
            button->setEnabled(true);
            button->setText(u"测试连接"_s);
            // An empty error means the peer answered the echo.
            if (error.isEmpty())
                m_s.messages->notify(m_s.window, u"提示"_s,
                                     u"%1应答正常（%2@%3:%4）。"_s.arg(title, peer.aeTitle, peer.host).arg(peer.port),
                                     MessageBoxes::Icon::Information);
            else
                m_s.messages->notify(m_s.window, u"提示"_s, u"无法连接%1：%2"_s.arg(title, error),
                                     MessageBoxes::Icon::Warning);
        });
}
