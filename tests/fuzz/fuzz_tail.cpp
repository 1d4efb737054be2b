// A whole command line: the tail finder, then setup's command table and the
// texts it composes from the rest.
#include <stdlib.h>
#include "tests/fuzz/units.h"
#include "common/tail.h"
#include "setup/commands.h"
#include "setup/command_lines.h"
#include "setup/system/box_text_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Unit> line = UnitsOf(data, size);
    line.push_back(0);
    size_t length = UnitLength(line.data());
    Unit* tail = FindCommandLineTail(line.data());
    if (tail < line.data() || tail > line.data() + length)
        abort();
    if (tail != line.data() + length && *tail <= 0x20)
        abort();  // a tail never begins with a blank

    Unit engine[INSTALL_COMMAND_CAPACITY];
    const unsigned FAILURE_CAPACITY = 1024;
    Unit failure[FAILURE_CAPACITY];
    const Unit* rest = FindCommandRest(tail);
    switch (ChooseSetupCommand(tail)) {
    case COMMAND_INSTALL:
        if (ComposeEngineCommand(engine, INSTALL_COMMAND_CAPACITY, tail) != (UnitLength(rest) <= 501))
            abort();
        break;
    case COMMAND_UNINSTALL:
        if (!ComposeEngineCommand(engine, INSTALL_COMMAND_CAPACITY, tail)
            || UnitLength(engine) != 19)
            abort();
        break;
    case COMMAND_OPEN: {
        if (!FillPattern(failure, FAILURE_CAPACITY, EnglishText(TEXT_OPEN_FAILED), rest))
            abort();
        size_t shown = UnitLength(failure);
        // Bounded and closed by its parenthesis.
        if (shown >= FAILURE_CAPACITY || failure[shown - 1] != ')')
            abort();
        break;
    }
    case COMMAND_MESSAGE:
    case COMMAND_REMOVE:
        break;
    }
    return 0;
}
