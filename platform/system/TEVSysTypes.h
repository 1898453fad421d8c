// Basic types of the system layer: result codes and the export marker of the platform libraries.
#pragma once

#include <cstdint>

#define TEVSYS_API __attribute__((visibility("default")))

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
