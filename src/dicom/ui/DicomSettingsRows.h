#pragma once

#include "DicomSetup.h"
#include "PageContext.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

struct SettingKey;

// The hospital connection's rows on the settings page: the worklist server
// and the picture archive (on/off, AE title, host, port, 确定, 测试连接) and
// this workstation's AE title, station name, institution and Patient ID
// prefix. 测试连接 sends a C-ECHO with what the row
// shows, off the window's thread, and says how the peer answered.
class DicomSettingsRows final : public QObject {
    Q_OBJECT
public:
    explicit DicomSettingsRows(const PageContext &context, QObject *parent = nullptr);
    ~DicomSettingsRows() override;

    // Shows what "set.dll" holds.
    void load();

signals:
    // A row was stored.
    void changed();

private:
    struct Row {
        const char16_t *prefix; // control names start with it
        const char16_t *title;  // "工作列表服务器", "影像归档服务器"
        const SettingKey &ae;
        const SettingKey &host;
        const SettingKey &port;
        const SettingKey &on;
    };
    DicomPeer typedPeer(const Row &row) const;
    void save(const Row &row);
    void saveOwnAeTitle();
    // Station name, institution and Patient ID prefix, in a window of
    // their own (本机信息…), stored together or not at all.
    void showDetails();
    bool saveDetails(const QStringList &values);
    void test(const Row &row);
    template <typename T> T *control(const QString &name) const;

    PageContext m_s;
    // Set when the rows go: a test still running ends at once.
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_pool;
};
