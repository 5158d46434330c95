#pragma once

#include <QDateTime>

// The time of day, replaceable so that tests can name the moment of a grab.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
