#include "file_identity.h"

void MakeShortFileId(FileId* id, unsigned long volume, unsigned long indexHigh,
                     unsigned long indexLow)
{
    id->volume = volume;
    id->number = 0;
    for (unsigned i = 0; i < 16; ++i)
        id->index[i] = 0;
    for (unsigned i = 0; i < 4; ++i) {
        id->index[i] = (unsigned char)(indexLow >> (8 * i));
        id->index[4 + i] = (unsigned char)(indexHigh >> (8 * i));
    }
}

bool IsKnownFileId(const FileId* id)
{
    if (id->volume == 0)
        return false;
    for (unsigned char byte : id->index)
        if (byte != 0)
            return true;
    return false;
}

static bool HasSameParts(const FileId* one, const FileId* other)
{
    if (one->volume != other->volume)
        return false;
    for (unsigned i = 0; i < 16; ++i)
        if (one->index[i] != other->index[i])
            return false;
    return true;
}

bool IsSameFileId(const FileId* one, const FileId* other)
{
    return IsKnownFileId(one) && IsKnownFileId(other) && HasSameParts(one, other);
}

bool IsOneOf(const FileId* id, const FileId* ids, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (IsSameFileId(id, &ids[i]))
            return true;
    return false;
}

bool MayBeOneOf(unsigned long long number, const FileId* ids, unsigned count)
{
    if (number == 0)
        return true;
    for (unsigned i = 0; i < count; ++i)
        if (ids[i].number == 0 || ids[i].number == number)
            return true;
    return false;
}

OwnFilePlace ChooseOwnFilePlace(const FileId* held, const FileId* atMoved, const FileId* atName)
{
    if (IsSameFileId(held, atMoved))
        return OWN_FILE_MOVED;
    if (IsSameFileId(held, atName))
        return OWN_FILE_AT_ITS_NAME;
    return OWN_FILE_ELSEWHERE;
}
