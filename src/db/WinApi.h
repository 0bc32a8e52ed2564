#pragma once

// The Windows API headers, the one way this code includes them: the lean set
// (no old Winsock header, so winsock2.h may come before or after) and without
// the min/max macros that would break std::min and std::max.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
