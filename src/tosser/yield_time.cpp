/*
 * Gives up the processor briefly: a 10 ms sleep when always is set, otherwise a yield if the
 * configuration enables it.
 */
#include "tosser/yield_time.h"

#include "config/config_options.h"
#include "config/config_record.h"
#include "platform/clock.h"

void yieldTime(const ConfigRecord& config, bool always) {
    if (always)
        sleepMs(10);
    else if (config.genOptions & kGenTolvoMtAware)
        yieldProcessor();
}
