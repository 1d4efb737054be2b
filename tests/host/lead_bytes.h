// Lead-byte tables for the tests: the programs ask the system instead.
#pragma once

// Code pages with single-byte characters only, such as 1252.
inline bool IsNeverLeadByte(unsigned char)
{
    return false;
}

// Code page 932: lead bytes 0x81-0x9F and 0xE0-0xFC.
inline bool IsShiftJisLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}
