// The sizes every room of setup shares: the run at the top, the list and the
// removal below it, and the system beneath them all.
#pragma once

// A path of the system's classic limit, its NUL included.
const unsigned PATH_CAPACITY = 260;
