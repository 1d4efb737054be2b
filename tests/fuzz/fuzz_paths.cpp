// Paths cut to folder and parent, in a single-byte and a double-byte code page.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "common/text.h"
#include "setup/folder_paths.h"
#include "tests/host/lead_bytes.h"


static void CutDown(const uint8_t* data, size_t size, LeadByteTest isLeadByte)
{
    std::vector<char> path(data, data + size);
    path.push_back(0);
    path.push_back(0);
    char* end = path.data() + strlen(path.data());
    char* folderEnd = CutToFolder(path.data(), isLeadByte);
    if (folderEnd == 0)
        return;
    if (folderEnd < path.data() || folderEnd >= end || *folderEnd != '\\')
        abort();
    IsRootFolder(path.data(), isLeadByte);
    *folderEnd = 0;
    char* parentEnd = CutToFolder(path.data(), isLeadByte);
    if (parentEnd != 0 && parentEnd >= folderEnd)
        abort();

    std::vector<char> text(data, data + size);
    text.push_back(0);
    unsigned limit = size % 300;
    CutText(text.data(), limit, isLeadByte);
    if (strlen(text.data()) > limit)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CutDown(data, size, IsNeverLeadByte);
    CutDown(data, size, IsShiftJisLeadByte);
    return 0;
}
