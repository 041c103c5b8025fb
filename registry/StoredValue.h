#pragma once

#include "RegistryKey.h"

// A copy of one value as the registry stores it, its type and its bytes,
// whatever their size and their characters: kept before the value is
// replaced, so that it can be put back exactly. The bytes are a heap block
// that the object releases.
class CStoredValue
{
public:
    CStoredValue() = default;
    ~CStoredValue();

    CStoredValue(const CStoredValue&) = delete;
    CStoredValue& operator=(const CStoredValue&) = delete;

    // Copies the value that key addresses, or learns that it does not
    // exist. FALSE, with the reason in GetError, when it cannot be read or
    // there is no memory for it; the object then holds nothing.
    BOOL Keep(CRegistryKey& key);
    // Writes the copy back to the value that key addresses; FALSE, with
    // Windows' reason in the key, when it was refused, or nothing is kept.
    BOOL PutBack(CRegistryKey& key) const;

    // Whether the value existed when it was kept.
    BOOL Exists() const { return m_bExists; }
    DWORD GetType() const { return m_dwType; }
    const BYTE* GetData() const { return m_pData; }
    DWORD GetSize() const { return m_cbData; }
    // Why Keep failed: Windows' answer, kOutOfMemory, or kKeptChanging
    // when the value grew at each of its reads.
    DWORD GetError() const { return m_dwError; }

private:
    void Release();

    BYTE* m_pData = NULL;
    DWORD m_cbData = 0;
    DWORD m_dwType = REG_NONE;
    BOOL m_bExists = FALSE;
    BOOL m_bKept = FALSE;
    DWORD m_dwError = ERROR_SUCCESS;
};
