// Bounded text helpers shared by both programs. Every routine here works on
// caller-owned fixed buffers and makes no system call, so it builds for the
// host as well and is covered by the unit tests.
#pragma once

// One UTF-16 unit, the system's own text. wchar_t is 16 bits on Windows;
// on the host it is 32, so the host build takes char16_t, which means the
// same there.
#ifdef _WIN32
typedef wchar_t Unit;
#define U16(text) L##text
#else
typedef char16_t Unit;
#define U16(text) u##text
#endif

// The two halves of a letter beyond U+FFFF.
bool IsHighSurrogate(Unit unit);
bool IsLowSurrogate(Unit unit);

unsigned TextLength(const Unit* text);

// True when both texts are the same, unit for unit.
bool IsSameText(const Unit* one, const Unit* other);
// An ASCII capital as its small letter; every other unit as it is. Names
// the system compares without case compare so at least for ASCII.
Unit LowerAscii(Unit unit);

// Copies or appends a whole text. When it does not fit, the buffer keeps what
// it held before the call and the answer is false: callers refuse such text
// rather than pass on a cut path or command line.
bool CopyText(Unit* buffer, unsigned capacity, const Unit* text);
bool AppendText(Unit* buffer, unsigned capacity, const Unit* text);

// Appends a signed decimal number, no leading zeros; false when it does not fit.
bool AppendDecimal(Unit* buffer, unsigned capacity, int value);

// Appends a number's lowest hexadecimal digits, 1 to 8 of them, in lower
// case and zero-padded; false when they do not fit.
bool AppendHexadecimal(Unit* buffer, unsigned capacity, unsigned value, unsigned digits);

// Cuts a text to at most maxLength units without splitting a letter beyond
// U+FFFF: used where a too-long text is shown shortened.
void CutText(Unit* text, unsigned maxLength);

// The last backslash of a path, or 0.
Unit* FindLastBackslash(Unit* path);

// A signed decimal after blanks, line feeds and tabs; wraps on overflow,
// gives 0 without digits and stops at the first other character.
int ParseDecimal(const Unit* text);
