#pragma once

#include <QString>

// What a findings builder gives back to the composer.
struct BuilderResult {
    QString text;
    bool cdfiReported = false;
    bool bilateral = false;
};
