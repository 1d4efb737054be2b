// Bounded text helpers shared by both programs. Every routine here works on
// caller-owned fixed buffers and makes no system call, so it builds for the
// host as well and is covered by the unit tests.
#pragma once

// Tells whether a byte opens a double-byte character in the active code page.
// The programs pass the system's answer; the host tests pass a table.
typedef bool (*LeadByteTest)(unsigned char byte);

// Width of the character that begins here: 2 for a lead byte with a trail
// byte behind it, else 1. A lone lead byte before the NUL counts as 1, so a
// scan never steps over the end of a text.
unsigned CharacterWidth(const char* text, LeadByteTest isLeadByte);

unsigned TextLength(const char* text);

// Copies or appends a whole text. When it does not fit, the buffer keeps what
// it held before the call and the answer is false: callers refuse such text
// rather than pass on a cut path or command line.
bool CopyText(char* buffer, unsigned capacity, const char* text);
bool AppendText(char* buffer, unsigned capacity, const char* text);

// Appends a signed decimal number, no leading zeros; false when it does not fit.
bool AppendDecimal(char* buffer, unsigned capacity, int value);

// Cuts a text to at most maxLength bytes without splitting a double-byte
// character: used where a too-long text is shown shortened.
void CutText(char* text, unsigned maxLength, LeadByteTest isLeadByte);

// The last backslash of a path, or 0. Scans forward character by character,
// because on double-byte code pages a trail byte can be 0x5C and a plain
// backward scan would stop in the middle of a character.
char* FindLastBackslash(char* path, LeadByteTest isLeadByte);
