#pragma once

// Local dates are converted through the C library, which looks at the zone
// file again at every conversion while TZ is unset: one file-system call per
// date, hundreds of thousands in a search. Naming the system's zone file once
// in TZ keeps the zone and ends the repeated look-ups; the process then keeps
// the zone it started with. A TZ already set is left as it is.
namespace LocalZone {

void fixOnce();

} // namespace LocalZone
