#pragma once

// How long the window could not answer: a thread asks the GUI thread every
// 2 ms to note the time, one question at a time, as a window manager's ping
// would; the longest wait for an answer is the longest freeze the doctor saw.
// Nested event loops answer too, as they answer the window manager.

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace Bench {

class FreezeProbe {
public:
    FreezeProbe()
        : m_thread([this] {
              using namespace std::chrono;
              while (!m_stop.load()) {
                  if (!m_asked.exchange(true)) {
                      const qint64 sent = nowUs();
                      QMetaObject::invokeMethod(
                          qApp,
                          [this, sent] {
                              // A question asked before reset() counts from then.
                              const qint64 waited = nowUs() - std::max(sent, m_resetUs.load());
                              qint64 longest = m_longestUs.load();
                              while (waited > longest && !m_longestUs.compare_exchange_weak(longest, waited)) {
                              }
                              m_asked.store(false);
                          },
                          Qt::QueuedConnection);
                  }
                  std::this_thread::sleep_for(milliseconds(2));
              }
          })
    {
    }
    ~FreezeProbe()
    {
        m_stop.store(true);
        m_thread.join();
        // An answer still queued must not run after the probe is gone.
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    }
    FreezeProbe(const FreezeProbe &) = delete;
    FreezeProbe &operator=(const FreezeProbe &) = delete;

    // Starts a new measurement; a question outstanding now counts from now.
    void reset()
    {
        m_resetUs.store(nowUs());
        m_longestUs.store(0);
    }
    // The longest answered wait since reset().
    double longestMs() const { return double(m_longestUs.load()) / 1000.0; }

private:
    static qint64 nowUs()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_asked{false};
    std::atomic<qint64> m_longestUs{0};
    std::atomic<qint64> m_resetUs{0};
    std::thread m_thread;
};

} // namespace Bench
