// setup's boxes in the user's language: its own texts from the table the
// thread's user-interface language reads, right to left where the language
// reads so, and a system error described in the system's own words. The
// log and the event log get the English texts, which administrators' tools
// read.
#pragma once
#include <windows.h>
#include "box_text_rules.h"

struct SetupBox {
    unsigned textId;       // one of setup's texts; 0: text is shown as it is
    const wchar_t* text;   // with textId 0: the words to show, already the user's
                           // (the system's) or nobody's to translate
    const wchar_t* insert; // what "%1" in the text stands for, or 0
    DWORD systemError;     // described under the text; 0: none
    bool systemWordsOnly;  // the box shows the system's description alone, where it has one
    unsigned captionId;    // one of setup's texts; 0: caption is shown as it is
    const wchar_t* caption;
};

// The system's description of an error in the given language (0: the
// user's), without the line end the system puts behind it; false where the
// system has none.
bool DescribeSystemError(DWORD error, unsigned short language, wchar_t* text, unsigned capacity);

// Shows the box where someone can answer it (see ShowBox), after noting it
// in English; style: buttons and icon.
void ShowSetupBox(const SetupBox* box, unsigned style, unsigned eventType, const wchar_t* note);
