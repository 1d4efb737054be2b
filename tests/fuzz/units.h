// Fuzz input as UTF-16 units: two bytes a unit, little-endian.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "common/text.h"

inline std::vector<Unit> UnitsOf(const uint8_t* data, size_t size)
{
    std::vector<Unit> units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back((Unit)(data[i] | data[i + 1] << 8));
    return units;
}

inline size_t UnitLength(const Unit* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}
