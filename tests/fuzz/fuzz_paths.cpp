// Paths cut to folder and parent, roots told apart, and texts cut short.
#include <stdlib.h>
#include "tests/fuzz/units.h"
#include "setup/removal/folder_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Unit> path = UnitsOf(data, size);
    path.push_back(0);
    path.push_back(0);
    Unit* end = path.data() + UnitLength(path.data());
    Unit* folderEnd = CutToFolder(path.data());
    if (folderEnd != 0) {
        if (folderEnd < path.data() || folderEnd >= end || *folderEnd != '\\')
            abort();
        IsRootFolder(path.data());
        *folderEnd = 0;
        Unit* parentEnd = CutToFolder(path.data());
        if (parentEnd != 0 && parentEnd >= folderEnd)
            abort();
    }

    std::vector<Unit> text = UnitsOf(data, size);
    text.push_back(0);
    std::vector<Unit> original = text;
    size_t originalLength = UnitLength(text.data());
    unsigned limit = size % 300;
    CutText(text.data(), limit);
    size_t cut = UnitLength(text.data());
    // Never more than the limit, and never the first half of a pair whose
    // second half was cut off.
    if (cut > limit
        || (cut < originalLength && cut > 0 && IsHighSurrogate(text[cut - 1])
            && IsLowSurrogate(original[cut])))
        abort();
    if (cut < originalLength && cut + 1 < limit)
        abort();  // cut only what the limit asks, less one unit for a pair
    return 0;
}
