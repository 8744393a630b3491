// The workspace reader on arbitrary bytes.
#include "recordings/WorkspaceFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Workspace workspace;
    ParseWorkspace(reinterpret_cast<const char*>(data), size, workspace);
    return 0;
}
