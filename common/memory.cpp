// The compiler emits calls to these for zero-initialised records and record
// copies; without a C run-time the programs must bring their own.
#include <stddef.h>

extern "C" __attribute__((externally_visible, used)) void* memset(void* target, int value, size_t count)
{
    unsigned char* bytes = (unsigned char*)target;
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (unsigned char)value;
    return target;
}

extern "C" __attribute__((externally_visible, used)) void* memcpy(void* target, const void* source, size_t count)
{
    unsigned char* to = (unsigned char*)target;
    const unsigned char* from = (const unsigned char*)source;
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return target;
}
