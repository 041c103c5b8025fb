// The listing of the registered debuggers: the rows of the list, the
// active command line and the check box, read from the AeDebug key.
#include "AeDebugDlg.h"

#include "RowData.h"
#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

namespace
{
// Only read, so that a user who may read the key but not write it still
// sees what it holds.
const REGSAM kListAccess = KEY_QUERY_VALUE;
}

BOOL CAeDebugDlg::OpenAeDebugKey(CRegistryKey& key, REGSAM samDesired) const
{
    key.SetRoot(HKEY_LOCAL_MACHINE);
    // An empty path would open HKEY_LOCAL_MACHINE itself.
    return !m_strKeyPath.IsEmpty() && key.OpenSubKey(m_strKeyPath, samDesired);
}

void CAeDebugDlg::RefreshDebuggerList()
{
    CWarning warning;
    RefreshDebuggerList(warning);
    warning.Show(*this);
}

void CAeDebugDlg::RefreshDebuggerList(CWarning& warning)
{
    // Until "Auto" is read, the box stays as it is, and "&Set" writes it
    // only when the user changes it.
    m_auto.Forget(m_bAllowSelection);

    // Each name is needed: an empty one would address the key's unnamed value.
    CString strHotKey;
    CString strAuto;
    CString strDebugger;
    CString strUnreadable;
    if (!strHotKey.LoadString(IDS_VALUE_HOTKEY) || !strAuto.LoadString(IDS_VALUE_AUTO) ||
        !strDebugger.LoadString(IDS_VALUE_DEBUGGER) || !strUnreadable.LoadString(IDS_UNREADABLE_VALUE))
    {
        warning.AddForKey(IDS_LIST_NOT_READ, kOutOfMemory);
        return;
    }

    CRegistryKey key;
    char szData[kTextBufferSize] = {};
    if (!OpenAeDebugKey(key, kListAccess))
    {
        // Not an empty list without a word, which would say that the key
        // was read and holds no debugger.
        if (!m_strKeyPath.IsEmpty() && key.GetError() == ERROR_FILE_NOT_FOUND)
            warning.AddForKey(IDS_LIST_KEY_MISSING);
        else
            warning.AddForKey(IDS_LIST_NOT_READ, m_strKeyPath.IsEmpty() ? kOutOfMemory : key.GetError());
        return;
    }

    // Drawn once, complete: a list view that redraws as each row comes
    // takes many times as long to fill.
    m_listDebuggers.SetRedraw(FALSE);
    if (!m_listDebuggers.DeleteAllItems())
    {
        // Rows added to those still there would show a key that does not exist.
        m_listDebuggers.SetRedraw(TRUE);
        warning.Add(IDS_LIST_NOT_CLEARED);
        return;
    }

    BOOL bDebuggerListed = FALSE;
    BOOL bAutoEnumerated = FALSE;
    BOOL bRowRefused = FALSE;
    char szName[kTextBufferSize];
    int nRows = 0;
    LONG nIndex = 0;
    LONG nRemovedAt = -1;
    for (; key.EnumValueName(nIndex, szName, kTextBufferSize); ++nIndex)
    {
        // A name that no value can be read by is shown all the same, and is
        // never taken for one of the names that count.
        const DWORD dwName = key.GetError();
        LPARAM lRow = dwName == kNameHoldsZero ? kNameWithZero : kNameNotInCodePage;
        LPCSTR pszCommandLine = strUnreadable;
        if (dwName == ERROR_SUCCESS)
        {
            if (strAuto.CompareNoCase(szName) == 0)
                bAutoEnumerated = TRUE;
            if (szName[0] == '\0' || strHotKey.CompareNoCase(szName) == 0 || strAuto.CompareNoCase(szName) == 0)
                continue;

            key.SetValueName(szName);
            const BOOL bText = ReadValueText(key, szData, kTextBufferSize) >= 0;
            // Removed since it was enumerated: it is not in the key, and the
            // value after it has moved up to its index, which is enumerated
            // again, once. Another removed there, the next may be passed.
            if (!bText && key.GetError() == ERROR_FILE_NOT_FOUND)
            {
                if (nIndex != nRemovedAt)
                    nRemovedAt = nIndex--;
                else
                    warning.Add(IDS_LIST_VALUE_GONE, szName);
                continue;
            }
            const ValueRead read = bText ? kReadText : IsReadRefused(key) ? kReadRefused : kReadNotText;
            DWORD dwNotRead = read == kReadRefused ? key.GetError() : ERROR_SUCCESS;
            const DWORD dwType = bText ? key.GetType() : REG_NONE;
            if (strDebugger.CompareNoCase(szName) == 0)
            {
                bDebuggerListed = TRUE;
                dwNotRead = TakeActiveLine(read, key, szData);
            }
            if (dwNotRead != ERROR_SUCCESS)
            {
                warning.Add(IDS_LIST_VALUE_NOT_READ, szName, dwNotRead);
                lRow = kValueNotRead;
            }
            else
            {
                lRow = dwType;
                if (IsTextType(dwType))
                    pszCommandLine = szData;
            }
        }

        // A row the list view could not take whole is left out: the list is
        // the only copy of what "&Set" writes.
        const int nRow = m_listDebuggers.InsertItem(nRows, szName, lRow);
        BOOL bWhole = nRow >= 0;
        if (bWhole && !m_listDebuggers.SetItemText(nRow, 1, pszCommandLine))
        {
            m_listDebuggers.DeleteItem(nRow);
            bWhole = FALSE;
        }
        if (bWhole)
            ++nRows;
        else if (!bRowRefused)
        {
            bRowRefused = TRUE;
            warning.Add(IDS_LIST_ROW_REFUSED, szName);
        }
    }
    // Windows ends the enumeration with ERROR_NO_MORE_ITEMS; anything else
    // stops it early, and the values after that point are not listed.
    const DWORD dwEnumEnd = key.GetError();
    if (dwEnumEnd == ERROR_MORE_DATA)
        warning.Add(IDS_LIST_NAME_TOO_LONG);
    else if (dwEnumEnd != ERROR_NO_MORE_ITEMS)
        warning.Add(IDS_LIST_STOPPED, "", dwEnumEnd);
    m_listDebuggers.SetRedraw(TRUE);
    m_listDebuggers.Invalidate();

    if (!bDebuggerListed)
    {
        key.SetValueName(strDebugger);
        ReadUnlistedDebugger(key, strDebugger, warning);
    }

    key.SetValueName(strAuto);
    m_auto.Read(key, bAutoEnumerated, m_bAllowSelection, warning);

    UpdateData(FALSE);
    key.Close();
}

void CAeDebugDlg::ReadUnlistedDebugger(CRegistryKey& key, LPCSTR pszDebugger, CWarning& warning)
{
    // The enumeration also ends at a name too long for its buffer, so a
    // "Debugger" that it did not reach may be there all the same: it is
    // read by its name. Only a key without one has no active command line.
    char szData[kTextBufferSize];
    const DWORD dwNotRead = TakeActiveLine(ReadValue(key, szData, kTextBufferSize), key, szData);
    if (dwNotRead != ERROR_SUCCESS)
        warning.Add(IDS_LIST_VALUE_NOT_READ, pszDebugger, dwNotRead);
}

DWORD CAeDebugDlg::TakeActiveLine(ValueRead read, const CRegistryKey& key, LPCSTR pszData)
{
    switch (read)
    {
    case kReadRefused:
        m_currentDebugger.SetNotRead(key.GetError());
        return key.GetError();
    case kReadAbsent:
        m_currentDebugger.SetNone();
        return ERROR_SUCCESS;
    default:
        // A line there is no memory to keep counts as not read.
        m_currentDebugger.Set(pszData, read == kReadText ? key.GetType() : REG_NONE);
        return m_currentDebugger.GetReadError();
    }
}
