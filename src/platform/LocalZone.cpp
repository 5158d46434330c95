#include "LocalZone.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace LocalZone {

void fixOnce()
{
    constexpr const char *ZoneFile = "/etc/localtime";
    constexpr const char *ZoneSetting = ":/etc/localtime";
    if (std::getenv("TZ") != nullptr || access(ZoneFile, R_OK) != 0)
        return;
    // The leading colon names a zone file, as glibc reads it.
    setenv("TZ", ZoneSetting, 0);
    tzset();
}

} // namespace LocalZone
