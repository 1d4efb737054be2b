// The worker's tail as anyone may type it, and the hand-off round trip.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "common/tail.h"
#include "setup/command_lines.h"

static void ReadTypedTail(const uint8_t* data, size_t size)
{
    std::vector<char> tail(data, data + size);
    tail.push_back(0);
    char* end = tail.data() + strlen(tail.data());
    HandOff handOff;
    if (!ReadHandOffTail(tail.data(), &handOff))
        return;
    if (handOff.processHandle <= 0 || handOff.programPath < tail.data() || handOff.programPath >= end)
        abort();
    size_t pathLength = strlen(handOff.programPath);
    if (pathLength == 0 || pathLength >= PATH_CAPACITY || !strchr(handOff.programPath, '\\'))
        abort();
    ParseDecimal(tail.data());
}

// Splits the input into two paths and a number, writes a hand-off and reads
// it back as the copy would.
static void RoundTrip(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    int handle;
    memcpy(&handle, data, 4);
    std::string text(data + 4, data + size);
    size_t cut = text.find('|');
    if (cut == std::string::npos)
        return;
    std::string copyPath = text.substr(0, cut);
    std::string programPath = text.substr(cut + 1);
    char command[HANDOFF_COMMAND_CAPACITY];
    if (!ComposeHandOffCommand(command, sizeof command, copyPath.c_str(), handle, programPath.c_str()))
        return;
    if (strlen(command) >= sizeof command)
        abort();
    bool wellFormed = handle > 0 && copyPath.find('"') == std::string::npos
        && copyPath.find('\0') == std::string::npos && programPath.find('"') == std::string::npos
        && programPath.find('\0') == std::string::npos && !programPath.empty()
        && programPath.find('\\') != std::string::npos && programPath.size() < PATH_CAPACITY;
    if (!wellFormed)
        return;
    char* tail = FindCommandLineTail(command);
    HandOff handOff;
    if (!ReadHandOffTail(tail, &handOff) || handOff.processHandle != handle
        || programPath != handOff.programPath)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTypedTail(data, size);
    RoundTrip(data, size);
    return 0;
}
