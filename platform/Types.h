// Small integer types and the result constants the whole host uses. They are declared as
// <windows.h> declares them (the same types, TRUE and FALSE with the same values), so that the
// Win32 platform layer can include it next to the engine in either order.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
#ifdef _WIN32
using DWORD = unsigned long; // 32 bits on Windows
#else
using DWORD = std::uint32_t;
#endif
using BOOL = int;
static_assert(sizeof(DWORD) == 4);

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Wait without a time limit.
constexpr DWORD INFINITE_WAIT = 0xFFFFFFFFu;
