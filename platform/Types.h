// Small integer types and the result constants the whole host uses.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Wait without a time limit.
constexpr DWORD INFINITE_WAIT = 0xFFFFFFFFu;
