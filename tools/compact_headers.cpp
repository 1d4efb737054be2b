// Shrinks a PE file's header area to what its headers need.
//
// The linker reserves header room for a relocation section even when the
// program needs no relocations and gets none, so a three-section program
// gets 1024 bytes of headers where 512 hold them. This moves every section's
// data forward by the unused, all-zero room, lowers SizeOfHeaders and
// recomputes the checksum. Addresses in memory do not change.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Read32(const std::vector<uint8_t>& image, size_t at)
{
    return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | (uint32_t)image[at + 3] << 24;
}

uint16_t Read16(const std::vector<uint8_t>& image, size_t at)
{
    return (uint16_t)(image[at] | image[at + 1] << 8);
}

void Write32(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = (uint8_t)(value >> (8 * i));
}

// The checksum the system's image helper computes: 16-bit one's-complement
// sum of the file with the checksum field taken as zero, plus the length.
uint32_t ComputeChecksum(const std::vector<uint8_t>& image, size_t checksumAt)
{
    uint64_t sum = 0;
    for (size_t at = 0; at < image.size(); at += 2) {
        uint32_t word = image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
        if (at >= checksumAt && at < checksumAt + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return (uint32_t)sum + (uint32_t)image.size();
}

bool Fail(const char* path, const char* why)
{
    std::fprintf(stderr, "compact_headers: %s: %s\n", path, why);
    return false;
}

bool Compact(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < 0x200 || image[0] != 'M' || image[1] != 'Z')
        return Fail(path, "not a PE file");
    size_t pe = Read32(image, 0x3c);
    if (pe + 24 > image.size() || Read32(image, pe) != 0x00004550)
        return Fail(path, "no PE signature");
    size_t sectionCount = Read16(image, pe + 6);
    size_t optionalSize = Read16(image, pe + 20);
    size_t optional = pe + 24;
    size_t sections = optional + optionalSize;
    uint32_t fileAlignment = Read32(image, optional + 36);
    uint32_t headerSize = Read32(image, optional + 60);
    size_t needed = sections + 40 * sectionCount;
    uint32_t compact = (uint32_t)((needed + fileAlignment - 1) / fileAlignment * fileAlignment);
    if (compact >= headerSize)
        return true;  // nothing to reclaim
    for (size_t at = needed; at < headerSize; ++at)
        if (image[at] != 0)
            return Fail(path, "header room is not empty");
    // The certificate table is the one directory given as a file offset.
    size_t directories = optional + (Read16(image, optional) == 0x20b ? 112 : 96);
    if (Read32(image, directories + 4 * 8) != 0)
        return Fail(path, "signed files cannot be changed");
    uint32_t shift = headerSize - compact;
    for (size_t i = 0; i < sectionCount; ++i) {
        size_t rawData = sections + 40 * i + 20;
        uint32_t offset = Read32(image, rawData);
        if (offset != 0)
            Write32(image, rawData, offset - shift);
    }
    Write32(image, optional + 60, compact);
    image.erase(image.begin() + compact, image.begin() + headerSize);
    Write32(image, optional + 64, ComputeChecksum(image, optional + 64));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)image.data(), (std::streamsize)image.size());
    return (bool)out;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!Compact(argv[i]))
            return 1;
    return 0;
}
