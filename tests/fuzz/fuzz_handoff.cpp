// The worker's tail as anyone may type it, and the hand-off round trip.
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "tests/fuzz/units.h"
#include "common/tail.h"
#include "setup/command_lines.h"
#include "setup/removal/handoff_lines.h"

static bool Holds(const std::vector<Unit>& text, Unit unit)
{
    return std::find(text.begin(), text.end(), unit) != text.end();
}

static void ReadTypedTail(const uint8_t* data, size_t size)
{
    std::vector<Unit> tail = UnitsOf(data, size);
    tail.push_back(0);
    Unit* end = tail.data() + UnitLength(tail.data());
    HandOff handOff;
    if (!ReadHandOffTail(tail.data(), &handOff))
        return;
    const int handles[] = {handOff.processHandle, handOff.armedHandle, handOff.fileHandle,
                           handOff.engineHandle, handOff.lockHandle};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j)
            if (handles[i] != 0 && handles[i] == handles[j])
                abort();
    if (handOff.processHandle <= 0 || handOff.armedHandle <= 0 || handOff.fileHandle <= 0
        || handOff.engineHandle <= 0 || handOff.lockHandle < 0
        || handOff.programPath < tail.data() || handOff.programPath >= end)
        abort();
    size_t pathLength = UnitLength(handOff.programPath);
    std::vector<Unit> path(handOff.programPath, handOff.programPath + pathLength);
    if (pathLength == 0 || pathLength >= PATH_CAPACITY || !Holds(path, '\\'))
        abort();
}

// Splits the input into five numbers, an identity and two paths, writes a
// hand-off and reads it back as the copy would.
static void RoundTrip(const uint8_t* data, size_t size)
{
    if (size < 20 + IDENTITY_BYTES)
        return;
    int handles[5];
    memcpy(handles, data, 20);
    FileId program = {};
    memcpy(&program, data + 20, IDENTITY_BYTES);
    std::vector<Unit> text = UnitsOf(data + 20 + IDENTITY_BYTES, size - 20 - IDENTITY_BYTES);
    auto cut = std::find(text.begin(), text.end(), (Unit)'|');
    if (cut == text.end())
        return;
    std::vector<Unit> copyPath(text.begin(), cut);
    std::vector<Unit> programPath(cut + 1, text.end());
    bool wellFormed = handles[4] >= 0;
    for (int i = 0; i < 5; ++i) {
        wellFormed = wellFormed && (handles[i] > 0 || i == 4);
        for (int j = 0; j < i; ++j)
            wellFormed = wellFormed && (handles[i] == 0 || handles[i] != handles[j]);
    }
    wellFormed = wellFormed && !Holds(copyPath, '"') && !Holds(copyPath, 0)
        && !Holds(programPath, '"') && !Holds(programPath, 0) && !programPath.empty()
        && Holds(programPath, '\\') && programPath.size() < PATH_CAPACITY;
    copyPath.push_back(0);
    programPath.push_back(0);
    Unit command[HANDOFF_COMMAND_CAPACITY];
    HandOff written = {handles[0], handles[1], handles[2], handles[3], handles[4], program,
                       programPath.data()};
    if (!ComposeHandOffCommand(command, HANDOFF_COMMAND_CAPACITY, copyPath.data(), &written))
        return;
    if (UnitLength(command) >= HANDOFF_COMMAND_CAPACITY)
        abort();
    if (!wellFormed)
        return;
    Unit* tail = FindCommandLineTail(command);
    HandOff handOff;
    if (!ReadHandOffTail(tail, &handOff) || handOff.processHandle != handles[0]
        || handOff.armedHandle != handles[1] || handOff.fileHandle != handles[2]
        || handOff.engineHandle != handles[3] || handOff.lockHandle != handles[4]
        || memcmp(&handOff.program, &program, IDENTITY_BYTES) || handOff.program.number != 0
        || UnitLength(handOff.programPath) != programPath.size() - 1
        || memcmp(handOff.programPath, programPath.data(), programPath.size() * sizeof(Unit)))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTypedTail(data, size);
    RoundTrip(data, size);
    return 0;
}
