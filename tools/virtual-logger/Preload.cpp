// The preloaded library's start: the steady clock, the default scenario with the host's local
// time on the logger's clock, then PULVANE_VLOG_IMAGE and PULVANE_VLOG_FIRMWARE.
#include "VirtualLogger.h"

#include <cstdio>
#include <string>

namespace {
__attribute__((constructor)) void StartVirtualLogger() {
    vlog::UseSteadyTime();
    std::string message;
    if (!vlog::LoadScenarioFromEnvironment(message))
        std::fputs(message.c_str(), stderr);
}
} // namespace
