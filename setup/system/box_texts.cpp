#include <windows.h>
#include "box_texts.h"
#include "box_calls.h"
#include "system.h"

// Reads one of setup's texts from the table of the given language. The
// system keeps string resources in blocks of sixteen, each a count of
// UTF-16 units followed by the units, without a NUL. False when the table
// or the text is missing, empty or too long for the room.
static bool LoadBoxText(unsigned id, unsigned short language, wchar_t* text)
{
    HMODULE own = GetModuleHandleW(0);
    HRSRC found = FindResourceExW(own, (LPCWSTR)RT_STRING, MAKEINTRESOURCEW(id / 16 + 1),
                                  language);
    HGLOBAL loaded = found != 0 ? LoadResource(own, found) : 0;
    const WCHAR* entry = loaded != 0 ? (const WCHAR*)LockResource(loaded) : 0;
    if (entry == 0)
        return false;
    const WCHAR* end = entry + SizeofResource(own, found) / sizeof(WCHAR);
    for (unsigned skip = id % 16; skip > 0 && entry < end; --skip)
        entry += 1 + *entry;
    if (entry >= end || *entry == 0 || *entry >= BOX_TEXT_CAPACITY || entry + 1 + *entry > end)
        return false;
    unsigned length = *entry;
    for (unsigned i = 0; i < length; ++i)
        text[i] = entry[1 + i];
    text[length] = 0;
    return true;
}

// One of setup's texts as the language reads it; English where setup has
// no translation, or where it cannot be loaded.
static const wchar_t* ChooseText(unsigned id, unsigned short language, wchar_t* room)
{
    if (language != ENGLISH_LANGUAGE && LoadBoxText(id, language, room))
        return room;
    return EnglishText(id);
}

// The text itself, or the chosen one with its insert.
static void ComposeText(const SetupBox* box, unsigned short language, wchar_t* text,
                        unsigned capacity)
{
    wchar_t room[BOX_TEXT_CAPACITY];
    const wchar_t* chosen = box->textId != 0 ? ChooseText(box->textId, language, room)
                                             : box->text;
    if (box->insert == 0 || !FillPattern(text, capacity, chosen, box->insert))
        CopyText(text, capacity, chosen);
}

// Room for a box's text with a system error's description under it, before
// it is cut to the formatter's limit, as every text of setup's boxes is.
static const unsigned DESCRIBED_CAPACITY = 2 * FORMATTER_LIMIT + 2;

bool DescribeSystemError(DWORD error, unsigned short language, wchar_t* text, unsigned capacity)
{
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0,
                                  error, language, text, capacity, 0);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'
                          || text[length - 1] == ' '))
        text[--length] = 0;
    return length != 0;
}

// The system's description of an error, in the user's language, under the
// text, or in its place; nothing where the system has none.
static void AddDescription(wchar_t* text, const SetupBox* box)
{
    wchar_t description[FORMATTER_LIMIT];
    if (!DescribeSystemError(box->systemError, 0, description, FORMATTER_LIMIT))
        return;
    if (box->systemWordsOnly)
        CopyText(text, DESCRIBED_CAPACITY, description);
    else if (AppendText(text, DESCRIBED_CAPACITY, L"\r\n"))
        AppendText(text, DESCRIBED_CAPACITY, description);
}

void ShowSetupBox(const SetupBox* box, unsigned style, unsigned eventType, const wchar_t* note)
{
    wchar_t english[FORMATTER_LIMIT];
    ComposeText(box, ENGLISH_LANGUAGE, english, FORMATTER_LIMIT);
    BoxAudience audience = ChooseBoxAudience();
    NoteBox(english, note, audience, eventType);
    if (audience != BOX_SHOWN)
        return;
    // Nothing is looked up on a path that shows no box.
    unsigned short language = ChooseTextLanguage(GetThreadUILanguage());
    wchar_t text[DESCRIBED_CAPACITY];
    ComposeText(box, language, text, FORMATTER_LIMIT);
    if (box->systemError != 0)
        AddDescription(text, box);
    // A description too long for the box is cut; the text above it stays.
    CutText(text, FORMATTER_LIMIT - 1);
    wchar_t room[BOX_TEXT_CAPACITY];
    const wchar_t* caption = box->captionId != 0 ? ChooseText(box->captionId, language, room)
                                                 : box->caption;
    if (ReadsRightToLeft(language))
        style |= MB_RTLREADING | MB_RIGHT;
    if (!CallMessageBox(0, text, caption, style))
        NoteBox(english, note, BOX_CALL_MISSING, eventType);
}
