#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <utility>

// Runs `work` on the pool and hands its result to `done` on the receiver's
// thread. The owner of the pool waits for it before the receiver goes, so a
// result never reaches a destroyed object.
template <typename Work, typename Done> void runInBackground(QThreadPool &pool, QObject *receiver, Work work, Done done)
{
    pool.start([receiver, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        QMetaObject::invokeMethod(
            receiver, [done, result]() mutable { done(std::move(*result)); }, Qt::QueuedConnection);
    });
}
