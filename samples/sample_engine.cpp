// A sample installer engine, shipped as run.exe beside setup.exe. It shows
// the engine's side of the contract: it runs from the package folder,
// installs or removes its one file, names the package files for setup to
// delete in the temporary folder's delete list, and reports success with 0.
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const char INSTALLED_FOLDER[] = "C:\\SampleApp";
static const char INSTALLED_FILE[] = "C:\\SampleApp\\hello.txt";

// Names the package's own files: setup deletes them once this engine has ended.
static bool WriteDeleteList()
{
    char list[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, list);
    if (length == 0 || length + sizeof "quarn_install_delete_list.txt" > MAX_PATH)
        return false;
    strcat(list, "quarn_install_delete_list.txt");
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    FILE* out = fopen(list, "wb");
    if (!out)
        return false;
    fprintf(out, "%s\\run.exe\n%s\\readme.txt\n", folder, folder);
    return fclose(out) == 0;
}

int main(int argc, char** argv)
{
    bool install = argc >= 2 && strcmp(argv[1], "--install") == 0;
    bool uninstall = argc >= 2 && strcmp(argv[1], "--uninstall") == 0;
    if (install) {
        CreateDirectoryA(INSTALLED_FOLDER, 0);
        FILE* out = fopen(INSTALLED_FILE, "wb");
        if (!out)
            return 2;
        fputs("Hello from the sample application.\r\n", out);
        fclose(out);
    } else if (uninstall) {
        DeleteFileA(INSTALLED_FILE);
        RemoveDirectoryA(INSTALLED_FOLDER);
    } else {
        return 1;
    }
    return WriteDeleteList() ? 0 : 3;
}
