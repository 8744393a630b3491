// The preloaded library's start: the steady clock, the default scenario with the host's local
// time on the logger's clock, then PULVANE_VLOG_IMAGE and PULVANE_VLOG_FIRMWARE, and the
// shared mode (PULVANE_VLOG_SHARED, PULVANE_VLOG_PAUSE).
#include "VirtualLogger.h"

#include <cstdio>
#include <string>

namespace {
__attribute__((constructor)) void StartVirtualLogger() {
    vlog::UseSteadyTime();
    std::string message;
    if (!vlog::LoadScenarioFromEnvironment(message))
        std::fputs(message.c_str(), stderr);
    if (!vlog::LoadSharingFromEnvironment(message))
        std::fputs(message.c_str(), stderr);
}
} // namespace
