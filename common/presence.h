// Whether anybody can see and answer a box. Makes no system call, so it
// builds for the host as well.
#pragma once

// Nobody has seen session 0 since Windows Vista, though its interactive
// window station still calls itself visible; and nobody sees a station
// without the visible flag, a service's. A box there would wait until
// whoever started the program gives up.
bool CanAnyoneAnswer(bool sessionKnown, unsigned long session, bool stationVisible);
