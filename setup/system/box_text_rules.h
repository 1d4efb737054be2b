// Which of setup's translations a box shows, and how its texts are put
// together, apart from the calls that load them. Makes no system call, so
// it builds for the host as well.
#pragma once
#include "../../common/text.h"

// The numbers of setup's box texts among its string resources, one table a
// language; the English texts are the program's own constants as well.
const unsigned TEXT_SETUP_FAILURE = 1;      // "Setup Failure", the caption
const unsigned TEXT_NOT_SUCCESSFUL = 2;     // "Setup is not successful"
const unsigned TEXT_ARGUMENTS_TOO_LONG = 3; // "The arguments are too long."
const unsigned TEXT_OPEN_FAILED = 4;        // "Error running ShellExecute(%1)"
const unsigned TEXT_COUNT = 4;

// Room for one loaded text; every translation fits with room to spare
// (the host table checks it).
const unsigned BOX_TEXT_CAPACITY = 128;

// English (United States), the texts every other language gets.
const unsigned short ENGLISH_LANGUAGE = 0x0409;

// The language of the table a box shows, from the thread's user-interface
// language: the language itself, or its nearest translation (Swiss German
// reads German, Hong Kong Chinese reads Traditional Chinese, Portuguese
// reads Brazilian Portuguese); English for a language setup has no
// translation for.
unsigned short ChooseTextLanguage(unsigned short userInterfaceLanguage);

// Arabic and Hebrew read right to left: their boxes are laid out so.
bool ReadsRightToLeft(unsigned short textLanguage);

// A text with its one "%1" replaced by insert, cut where the room ends; an
// insert too long for the room is cut, never the text around it. False
// when the pattern holds no "%1" or does not fit.
bool FillPattern(Unit* text, unsigned capacity, const Unit* pattern, const Unit* insert);

// The English text of a number above, as the program shows it where no
// translation is chosen; 0 for any other number.
const Unit* EnglishText(unsigned id);
