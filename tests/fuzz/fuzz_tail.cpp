// A whole command line: the tail finder, then setup's command table and the
// texts it composes from the rest.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "common/tail.h"
#include "common/text.h"
#include "setup/commands.h"
#include "setup/command_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> line(data, data + size);
    line.push_back(0);
    size_t length = strlen(line.data());
    char* tail = FindCommandLineTail(line.data());
    if (tail < line.data() || tail > line.data() + length)
        abort();
    if (tail != line.data() + length && (unsigned char)*tail <= 0x20)
        abort();  // a tail never begins with a blank

    char engine[INSTALL_COMMAND_CAPACITY];
    char failure[OPEN_FAILURE_CAPACITY];
    const char* rest = FindCommandRest(tail);
    switch (ChooseSetupCommand(tail)) {
    case COMMAND_INSTALL:
        if (ComposeEngineCommand(engine, sizeof engine, tail) != (strlen(rest) <= 501))
            abort();
        break;
    case COMMAND_UNINSTALL:
        if (!ComposeEngineCommand(engine, sizeof engine, tail) || strcmp(engine, "run.exe --uninstall"))
            abort();
        break;
    case COMMAND_OPEN:
        ComposeOpenFailureText(failure, sizeof failure, rest);
        if (strlen(failure) >= sizeof failure)
            abort();
        break;
    case COMMAND_MESSAGE:
    case COMMAND_REMOVE:
        break;
    }
    return 0;
}
