#include <windows.h>
#include "folder_plan.h"
#include "folder_paths.h"

typedef HRESULT (WINAPI* GetKnownFolderCall)(const GUID*, DWORD, HANDLE, wchar_t**);
typedef void (WINAPI* FreeMemoryCall)(void*);

// KF_FLAG_DONT_VERIFY: the path the system names, whether it exists or not.
static const DWORD NAMED_PATH = 0x00004000;

// Folders that are not a package's own, however empty they are: the account's
// and the machine's, as the system names them.
static const GUID PROTECTED_FOLDERS[] = {
    // Profile, and UserProfiles, the folder that holds the profiles
    { 0x5e6c858f, 0x0e22, 0x4760, { 0x9a, 0xfe, 0xea, 0x33, 0x17, 0xb6, 0x71, 0x73 } },
    { 0x0762d272, 0xc50a, 0x4bb0, { 0xa3, 0x82, 0x69, 0x7d, 0xcd, 0x72, 0x9b, 0x80 } },
    // Desktop, Downloads, Documents, Music, Pictures, Videos, Favorites
    { 0xb4bfcc3a, 0xdb2c, 0x424c, { 0xb0, 0x29, 0x7f, 0xe9, 0x9a, 0x87, 0xc6, 0x41 } },
    { 0x374de290, 0x123f, 0x4565, { 0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b } },
    { 0xfdd39ad0, 0x238f, 0x46af, { 0xad, 0xb4, 0x6c, 0x85, 0x48, 0x03, 0x69, 0xc7 } },
    { 0x4bd8d571, 0x6d19, 0x48d3, { 0xbe, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0e, 0x43 } },
    { 0x33e28130, 0x4e1e, 0x4676, { 0x83, 0x5a, 0x98, 0x39, 0x5c, 0x3b, 0xc3, 0xbb } },
    { 0x18989b1d, 0x99b5, 0x455b, { 0x84, 0x1c, 0xab, 0x7c, 0x74, 0xe4, 0xdd, 0xfc } },
    { 0x1777f761, 0x68ad, 0x4d8a, { 0x87, 0xbd, 0x30, 0xb7, 0x59, 0xfa, 0x33, 0xdd } },
    // RoamingAppData, LocalAppData, LocalAppDataLow, SavedGames, Links,
    // Contacts, SkyDrive (OneDrive), UserProgramFiles
    { 0x3eb685db, 0x65f9, 0x4cf6, { 0xa0, 0x3a, 0xe3, 0xef, 0x65, 0x72, 0x9f, 0x3d } },
    { 0xf1b32785, 0x6fba, 0x4fcf, { 0x9d, 0x55, 0x7b, 0x8e, 0x7f, 0x15, 0x70, 0x91 } },
    { 0xa520a1a4, 0x1780, 0x4ff6, { 0xbd, 0x18, 0x16, 0x73, 0x43, 0xc5, 0xaf, 0x16 } },
    { 0x4c5c32ff, 0xbb9d, 0x43b0, { 0xb5, 0xb4, 0x2d, 0x72, 0xe5, 0x4e, 0xaa, 0xa4 } },
    { 0xbfb9d5e0, 0xc6a9, 0x404c, { 0xb2, 0xb2, 0xae, 0x6d, 0xb6, 0xaf, 0x49, 0x68 } },
    { 0x56784854, 0xc6cb, 0x462b, { 0x81, 0x69, 0x88, 0xe3, 0x50, 0xac, 0xb8, 0x82 } },
    { 0xa52bba46, 0xe9e1, 0x435f, { 0xb3, 0xd9, 0x28, 0xda, 0xa6, 0x48, 0xc0, 0xf6 } },
    { 0x5cd7aee2, 0x2219, 0x4a67, { 0xb8, 0x5d, 0x6c, 0x9c, 0xe1, 0x56, 0x60, 0xcb } },
    // StartMenu, Programs, Startup, and their common forms
    { 0x625b53c3, 0xab48, 0x4ec1, { 0xba, 0x1f, 0xa1, 0xef, 0x41, 0x46, 0xfc, 0x19 } },
    { 0xa77f5d77, 0x2e2b, 0x44c3, { 0xa6, 0xa2, 0xab, 0xa6, 0x01, 0x05, 0x4a, 0x51 } },
    { 0xb97d20bb, 0xf46a, 0x4c97, { 0xba, 0x10, 0x5e, 0x36, 0x08, 0x43, 0x08, 0x54 } },
    { 0xa4115719, 0xd62e, 0x491d, { 0xaa, 0x7c, 0xe7, 0x4b, 0x8b, 0xe3, 0xb0, 0x67 } },
    { 0x0139d44e, 0x6afe, 0x49f2, { 0x86, 0x90, 0x3d, 0xaf, 0xca, 0xe6, 0xff, 0xb8 } },
    { 0x82a5ea35, 0xd9cd, 0x47c5, { 0x96, 0x29, 0xe1, 0x5d, 0x2f, 0x71, 0x4e, 0x6e } },
    // Public, PublicDesktop, PublicDocuments, PublicDownloads, PublicMusic,
    // PublicPictures, PublicVideos
    { 0xdfdf76a2, 0xc82a, 0x4d63, { 0x90, 0x6a, 0x56, 0x44, 0xac, 0x45, 0x73, 0x85 } },
    { 0xc4aa340d, 0xf20f, 0x4863, { 0xaf, 0xef, 0xf8, 0x7e, 0xf2, 0xe6, 0xba, 0x25 } },
    { 0xed4824af, 0xdce4, 0x45a8, { 0x81, 0xe2, 0xfc, 0x79, 0x65, 0x08, 0x36, 0x34 } },
    { 0x3d644c9b, 0x1fb8, 0x4f30, { 0x9b, 0x45, 0xf6, 0x70, 0x23, 0x5f, 0x79, 0xc0 } },
    { 0x3214fab5, 0x9757, 0x4298, { 0xbb, 0x61, 0x92, 0xa9, 0xde, 0xaa, 0x44, 0xff } },
    { 0xb6ebfb86, 0x6907, 0x413c, { 0x9a, 0xf7, 0x4f, 0xc2, 0xab, 0xf0, 0x7c, 0xc5 } },
    { 0x2400183a, 0x6185, 0x49fb, { 0xa2, 0xd8, 0x4a, 0x39, 0x2a, 0x60, 0x2b, 0xa3 } },
    // ProgramFiles, ProgramFilesX86, ProgramFilesCommon, ProgramFilesCommonX86,
    // ProgramData, Windows, System; ProgramFilesX64 and ProgramFilesCommonX64,
    // which the x86 build needs on a 64-bit system, where the first and the
    // third name the (x86) folders for it
    { 0x905e63b6, 0xc1bf, 0x494e, { 0xb2, 0x9c, 0x65, 0xb7, 0x32, 0xd3, 0xd2, 0x1a } },
    { 0x7c5a40ef, 0xa0fb, 0x4bfc, { 0x87, 0x4a, 0xc0, 0xf2, 0xe0, 0xb9, 0xfa, 0x8e } },
    { 0xf7f1ed05, 0x9f6d, 0x47a2, { 0xaa, 0xae, 0x29, 0xd3, 0x17, 0xc6, 0xf0, 0x66 } },
    { 0xde974d24, 0xd9c6, 0x4d3e, { 0xbf, 0x91, 0xf4, 0x45, 0x51, 0x20, 0xb9, 0x17 } },
    { 0x62ab5d82, 0xfdc1, 0x4dc3, { 0xa9, 0xdd, 0x07, 0x0d, 0x1d, 0x49, 0x5d, 0x97 } },
    { 0xf38bf404, 0x1d43, 0x42f2, { 0x93, 0x05, 0x67, 0xde, 0x0b, 0x28, 0xfc, 0x23 } },
    { 0x1ac14e77, 0x02e7, 0x4e5d, { 0xb7, 0x44, 0x2e, 0xb1, 0xae, 0x51, 0x98, 0xb7 } },
    { 0x6d809377, 0x6af0, 0x444b, { 0x89, 0x57, 0xa3, 0x77, 0x3f, 0x02, 0x20, 0x0e } },
    { 0x6365d5a7, 0x0f0d, 0x45e5, { 0x87, 0xf6, 0x0d, 0xa5, 0x6b, 0x6a, 0x4f, 0x7d } },
};
// Their places in the list: the folder that holds the profiles, and the
// Windows folder, whose children are guarded as well; the local
// application data, and the per-user Programs folder below it.
static const unsigned USER_PROFILES = 1;
static const unsigned LOCAL_APP_DATA = 10;
static const unsigned USER_PROGRAM_FILES = 16;
static const unsigned WINDOWS_FOLDER = 35;

// Where a path names a folder, its comparable text and its identity; a
// folder that does not exist keeps the text alone.
struct NamedFolder {
    wchar_t form[PATH_CAPACITY];
    FileId id;
    bool identified;
};

// setup's folder, its parent, and their parents up to the third: a folder's
// rules look at its parent and at the parent's parent.
static const unsigned CHAIN_LENGTH = 4;

struct Chain {
    NamedFolder links[CHAIN_LENGTH];
    unsigned count;
    FolderFacts facts[2];  // setup's folder and its parent
    bool protectedKnown;
    FolderPlan* plan;
};

// A folder whose identity is unknown (a zero volume serial or ID) counts
// as not identified.
static bool NameFolder(const wchar_t* path, NamedFolder* named)
{
    // The folder itself is opened, never what a link there points to; a root
    // keeps its backslash, since a bare "C:" names the folder current on C.
    named->identified = IdentifyPath(path, &named->id) && IsKnownFileId(&named->id);
    return MakeComparableFolder(path, named->form, PATH_CAPACITY);
}

static bool IsSameFolder(const NamedFolder* one, const NamedFolder* other)
{
    return (one->identified && other->identified && IsSameFileId(&one->id, &other->id))
        || CompareStringOrdinal(one->form, -1, other->form, -1, TRUE) == CSTR_EQUAL;
}

// True when the chain has a link at that place and it is the folder.
static bool LinkIs(const Chain* chain, unsigned place, const NamedFolder* folder)
{
    return place < chain->count && IsSameFolder(&chain->links[place], folder);
}

// A path the system names is brought into comparable form and identified
// once, then set against both candidates, and for the two folders with
// guarded children against their parents too.
static void Protect(Chain* chain, const wchar_t* path, unsigned which)
{
    NamedFolder folder;
    if (!NameFolder(path, &folder)) {
        chain->protectedKnown = false;
        return;
    }
    if (folder.identified && chain->plan->protectedCount < PROTECTED_CAPACITY)
        chain->plan->protectedIds[chain->plan->protectedCount++] = folder.id;
    for (unsigned place = 0; place < 2; ++place) {
        FolderFacts* facts = &chain->facts[place];
        if (LinkIs(chain, place, &folder))
            facts->protectedMatch = true;
        if (which == WINDOWS_FOLDER && LinkIs(chain, place + 1, &folder))
            facts->parentIsWindows = true;
        if (which == USER_PROFILES) {
            if (LinkIs(chain, place + 1, &folder))
                facts->parentIsProfiles = true;
            if (LinkIs(chain, place + 2, &folder))
                facts->grandparentIsProfiles = true;
        }
    }
}

// A root, or a folder where a volume is mounted. Given with its trailing
// backslash. A folder whose volume cannot be told counts as one.
static bool IsVolumeFolder(const wchar_t* folder)
{
    wchar_t volume[PATH_CAPACITY];
    if (!GetVolumePathNameW(folder, volume, PATH_CAPACITY))
        return true;
    return IsVolumeRoot(folder, volume);
}

static void ProtectTemporaryFolders(Chain* chain)
{
    wchar_t folder[PATH_CAPACITY];
    if (FetchTempFolder(folder))
        Protect(chain, folder, 0);
    if (FetchPrivateTempFolder(folder))
        Protect(chain, folder, 0);
}

// Per-user installers put their packages in "Programs" below the local
// application data; systems before Windows 7, and Wine, have no name for
// that folder, which is then composed.
static void ProtectUserPrograms(Chain* chain, GetKnownFolderCall name, FreeMemoryCall release)
{
    wchar_t* local = 0;
    wchar_t folder[PATH_CAPACITY];
    if (name(&PROTECTED_FOLDERS[LOCAL_APP_DATA], NAMED_PATH, 0, &local) == S_OK
        && CopyText(folder, PATH_CAPACITY, local)
        && AppendText(folder, PATH_CAPACITY, L"\\Programs"))
        Protect(chain, folder, USER_PROGRAM_FILES);
    release(local);
}

#ifndef _WIN64
// The shell gives a 32-bit program no name for the 64-bit Program Files
// folders; the system keeps their names in its 64-bit registry view, which
// only administrators may change. On a 32-bit system the view is the only
// one, and names the folders protected already.
static void ProtectRegisteredFolder(Chain* chain, HKEY key, const wchar_t* value)
{
    wchar_t folder[PATH_CAPACITY];
    DWORD type = 0;
    DWORD size = sizeof folder - sizeof(wchar_t);
    if (RegQueryValueExW(key, value, 0, &type, (BYTE*)folder, &size) == ERROR_SUCCESS
        && type == REG_SZ) {
        folder[size / sizeof(wchar_t)] = 0;
        Protect(chain, folder, 0);
    }
}

static void ProtectNativeProgramFiles(Chain* chain)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key)
        != ERROR_SUCCESS)
        return;
    ProtectRegisteredFolder(chain, key, L"ProgramFilesDir");
    ProtectRegisteredFolder(chain, key, L"CommonFilesDir");
    RegCloseKey(key);
}
#endif

// Without the shell's names nothing can be told apart: then no folder goes.
static void ProtectKnownFolders(Chain* chain)
{
    GetKnownFolderCall name = (GetKnownFolderCall)LoadSystemCall(L"shell32.dll",
                                                                 "SHGetKnownFolderPath");
    FreeMemoryCall release = (FreeMemoryCall)LoadSystemCall(L"ole32.dll", "CoTaskMemFree");
    if (name == 0 || release == 0) {
        chain->protectedKnown = false;
        return;
    }
    unsigned which = 0;
    for (const GUID& id : PROTECTED_FOLDERS) {
        wchar_t* path = 0;
        if (name(&id, NAMED_PATH, 0, &path) == S_OK)
            Protect(chain, path, which);
        else if (which == USER_PROGRAM_FILES)
            ProtectUserPrograms(chain, name, release);
        // The call may hand over memory even when it fails.
        release(path);
        ++which;
    }
#ifndef _WIN64
    ProtectNativeProgramFiles(chain);
#endif
}

// Names setup's folder and the folders above it, as far as they go.
static void NameChain(const wchar_t* programPath, Chain* chain)
{
    wchar_t folder[PATH_CAPACITY];
    CopyText(folder, PATH_CAPACITY, programPath);
    chain->count = 0;
    for (unsigned place = 0; place < CHAIN_LENGTH; ++place) {
        wchar_t* end = CutToFolder(folder);
        FolderFacts* facts = place < 2 ? &chain->facts[place] : 0;
        if (end == 0 || !NameFolder(folder, &chain->links[place]))
            return;
        ++chain->count;
        if (facts != 0) {
            facts->identified = chain->links[place].identified;
            facts->volumeFolder = IsVolumeFolder(folder);
        }
        // A root has no parent.
        if (IsRootFolder(folder))
            return;
        *end = 0;
    }
}

void PlanFolderRemoval(const wchar_t* programPath, FolderPlan* plan)
{
    Chain chain;
    ZeroMemory(&chain, sizeof chain);
    chain.plan = plan;
    chain.protectedKnown = true;
    plan->protectedCount = 0;
    NameChain(programPath, &chain);
    if (chain.count > 0) {
        ProtectTemporaryFolders(&chain);
        ProtectKnownFolders(&chain);
    }
    plan->folder = chain.count > 0 ? JudgeFolder(&chain.facts[0], chain.protectedKnown)
                                   : FOLDER_PROTECTED;
    plan->parent = chain.count > 1 ? JudgeFolder(&chain.facts[1], chain.protectedKnown)
                                   : FOLDER_PROTECTED;
    plan->folderId = chain.links[0].id;
    plan->parentId = chain.links[1].id;
}
