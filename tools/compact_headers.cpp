// Finishes a PE file after the link:   compact_headers program.exe program.map
//
// Relocations. The linker script puts the base relocations at the end of
// the resource section, so that they take no 512-byte section of their own.
// The linker fills the relocation directory only from a section named
// .reloc, and gives the resource directory the whole section: this points
// the relocation directory at the span the link map names between
// __relocations_start__ and __relocations_end__, and ends the resource
// directory where the relocations begin. Without a relocation directory
// Windows cannot move the image, whatever its DYNAMIC_BASE flag says.
//
// Headers. The linker reserves header room for a relocation section even
// when the program gets none of its own, so a three-section program gets
// 1024 bytes of headers where 512 hold them. This moves every section's
// data forward by the unused, all-zero room and lowers SizeOfHeaders.
// Addresses in memory do not change.
//
// Last, it computes the checksum, which the linker leaves at 0.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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

// The address the link map gives a symbol the linker script defines, or 0.
uint64_t FindMapSymbol(const char* mapPath, const char* name)
{
    std::ifstream map(mapPath);
    std::string line;
    std::string wanted = std::string(name) + " = .";
    while (std::getline(map, line)) {
        size_t at = line.find(wanted);
        if (at == std::string::npos)
            continue;
        size_t hex = line.find("0x");
        if (hex != std::string::npos && hex < at)
            return std::stoull(line.substr(hex + 2, at - hex - 2), nullptr, 16);
    }
    return 0;
}

struct Layout {
    size_t pe, optional, sections, sectionCount, directories;
    uint64_t imageBase;
};

bool ReadLayout(const char* path, const std::vector<uint8_t>& image, Layout* layout)
{
    if (image.size() < 0x200 || image[0] != 'M' || image[1] != 'Z')
        return Fail(path, "not a PE file");
    layout->pe = Read32(image, 0x3c);
    if (layout->pe + 24 > image.size() || Read32(image, layout->pe) != 0x00004550)
        return Fail(path, "no PE signature");
    layout->sectionCount = Read16(image, layout->pe + 6);
    layout->optional = layout->pe + 24;
    layout->sections = layout->optional + Read16(image, layout->pe + 20);
    bool wide = Read16(image, layout->optional) == 0x20b;
    layout->directories = layout->optional + (wide ? 112 : 96);
    layout->imageBase = wide ? Read32(image, layout->optional + 24)
                                   | (uint64_t)Read32(image, layout->optional + 28) << 32
                             : Read32(image, layout->optional + 28);
    return true;
}

// IMAGE_FILE_RELOCS_STRIPPED, in the file header's characteristics.
const uint16_t RELOCATIONS_STRIPPED = 0x0001;

// Directory 2 is the resources', 5 the base relocations'.
bool PointRelocationDirectory(const char* path, const char* mapPath, std::vector<uint8_t>& image,
                              const Layout& layout)
{
    uint64_t start = FindMapSymbol(mapPath, "__relocations_start__");
    uint64_t end = FindMapSymbol(mapPath, "__relocations_end__");
    if (start == 0 || end < start)
        return Fail(path, "the link map names no relocations");
    uint32_t relocations = (uint32_t)(start - layout.imageBase);
    uint32_t resources = Read32(image, layout.directories + 2 * 8);
    if (resources == 0 || resources > relocations)
        return Fail(path, "the relocations do not follow the resources");
    Write32(image, layout.directories + 2 * 8 + 4, relocations - resources);
    Write32(image, layout.directories + 5 * 8, end > start ? relocations : 0);
    Write32(image, layout.directories + 5 * 8 + 4, (uint32_t)(end - start));
    // The linker, finding no section named .reloc, marks the relocations
    // stripped, and Windows never moves an image so marked.
    size_t characteristics = layout.pe + 22;
    uint16_t flags = Read16(image, characteristics);
    if (end > start)
        flags = (uint16_t)(flags & ~RELOCATIONS_STRIPPED);
    image[characteristics] = (uint8_t)flags;
    image[characteristics + 1] = (uint8_t)(flags >> 8);
    return true;
}

bool CompactHeaders(const char* path, std::vector<uint8_t>& image, const Layout& layout)
{
    uint32_t fileAlignment = Read32(image, layout.optional + 36);
    uint32_t headerSize = Read32(image, layout.optional + 60);
    size_t needed = layout.sections + 40 * layout.sectionCount;
    uint32_t compact = (uint32_t)((needed + fileAlignment - 1) / fileAlignment * fileAlignment);
    if (compact >= headerSize)
        return true;  // nothing to reclaim
    for (size_t at = needed; at < headerSize; ++at)
        if (image[at] != 0)
            return Fail(path, "header room is not empty");
    uint32_t shift = headerSize - compact;
    for (size_t i = 0; i < layout.sectionCount; ++i) {
        size_t rawData = layout.sections + 40 * i + 20;
        uint32_t offset = Read32(image, rawData);
        if (offset != 0)
            Write32(image, rawData, offset - shift);
    }
    Write32(image, layout.optional + 60, compact);
    image.erase(image.begin() + compact, image.begin() + headerSize);
    return true;
}

bool Finish(const char* path, const char* mapPath)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    Layout layout;
    if (!ReadLayout(path, image, &layout))
        return false;
    // The certificate table is the one directory given as a file offset.
    if (Read32(image, layout.directories + 4 * 8) != 0)
        return Fail(path, "signed files cannot be changed");
    if (!PointRelocationDirectory(path, mapPath, image, layout)
        || !CompactHeaders(path, image, layout))
        return false;
    Write32(image, layout.optional + 64, ComputeChecksum(image, layout.optional + 64));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)image.data(), (std::streamsize)image.size());
    return (bool)out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compact_headers program.exe program.map\n");
        return 2;
    }
    return Finish(argv[1], argv[2]) ? 0 : 1;
}
