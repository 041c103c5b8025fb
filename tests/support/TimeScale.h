#pragma once

#include <windows.h>

#include <cstdlib>

// A limit for a hang, dwTimeoutMs as measured here, stretched for a machine
// that runs everything slower (the emulated one), which says how much slower
// in VANTREL_TIME_SCALE. For the tests and the programs that the end-to-end
// tests run alike.
inline DWORD Scaled(DWORD dwTimeoutMs)
{
    static const DWORD dwScale = [] {
        char szScale[16] = {};
        const DWORD dwLength = ::GetEnvironmentVariableA("VANTREL_TIME_SCALE", szScale, sizeof szScale);
        const long nScale = dwLength > 0 && dwLength < sizeof szScale ? std::strtol(szScale, NULL, 10) : 1;
        return nScale > 1 ? static_cast<DWORD>(nScale) : 1;
    }();
    return dwTimeoutMs * dwScale;
}
