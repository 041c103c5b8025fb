// The listing of the registered debuggers (RefreshDebuggerList) and "&Set"
// (OnOK): the two operations of the main dialog that read and write the
// AeDebug key.
#include "AeDebugDlg.h"

#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>

namespace
{
// Name, data and list cells pass through buffers of this size.
const int kTextBufferSize = 260;

// The listing only reads, so that a user who may read the key but not write
// it still sees what it holds; "&Set" reads "Debugger" again before it
// replaces it.
const REGSAM kListAccess = KEY_QUERY_VALUE;
const REGSAM kSetAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

// "Auto" for the check box: checked, Windows asks the user before it starts
// the debugger (0); unchecked, it starts it at once (1). Windows reads a
// REG_DWORD as a number, and text as text, of which only "0" asks first.
const char kAutoAskFirst[] = "0";
const char kAutoStartAtOnce[] = "1";

BOOL IsCheckedForAuto(LPCSTR pszAuto)
{
    return strcmp(pszAuto, kAutoAskFirst) == 0;
}

// Writes the check box to "Auto", the value that key addresses, in the type
// that it has: a number stays a number, so that Windows reads what the box
// shows. Its type is asked for again; when Windows cannot tell it, the
// listing's memory of it decides. FALSE, with Windows' reason in the key,
// when the write was refused.
BOOL WriteAuto(CRegistryKey& key, BOOL bChecked, BOOL bListedAsNumber)
{
    const bool bAskFirst = bChecked == 1;
    const bool bNumber = key.QueryValue(NULL, 0) >= 0 ? key.GetType() == REG_DWORD : bListedAsNumber == TRUE;
    if (bNumber)
        return key.WriteNumber(bAskFirst ? 0 : 1);
    return key.WriteString(bAskFirst ? kAutoAskFirst : kAutoStartAtOnce);
}

// A row's item data: the type of the value whose command line it shows,
// REG_SZ or REG_EXPAND_SZ, when that was read whole as text. Any other item
// data, or none, keeps "&Set" from writing the row.
bool IsTextType(LPARAM lType)
{
    return lType == REG_SZ || lType == REG_EXPAND_SZ;
}

// Whether "Debugger", the value that key addresses, still holds what the
// last listing found there: the same text of the same type, or no text when
// it found none.
bool HoldsWhatWasListed(CRegistryKey& key, LPCSTR pszListed, DWORD dwListedType)
{
    char szNow[kTextBufferSize];
    if (ReadValueText(key, szNow, kTextBufferSize) >= 0)
        return key.GetType() == dwListedType && strcmp(szNow, pszListed) == 0;
    return *pszListed == '\0' && key.IsValueAbsent();
}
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
    // Each name is needed: an empty one would address the key's unnamed value.
    CString strHotKey;
    CString strAuto;
    CString strDebugger;
    CString strUnreadable;
    if (!strHotKey.LoadString(IDS_VALUE_HOTKEY) || !strAuto.LoadString(IDS_VALUE_AUTO) ||
        !strDebugger.LoadString(IDS_VALUE_DEBUGGER) || !strUnreadable.LoadString(IDS_UNREADABLE_VALUE))
    {
        warning.Add(IDS_LIST_NOT_READ, m_strKeyPath, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }

    CRegistryKey key;
    char szData[kTextBufferSize] = {};
    if (!OpenAeDebugKey(key, kListAccess))
    {
        // Not an empty list without a word, which would say that the key
        // was read and holds no debugger.
        if (!m_strKeyPath.IsEmpty() && key.GetError() == ERROR_FILE_NOT_FOUND)
            warning.Add(IDS_LIST_KEY_MISSING, m_strKeyPath);
        else
            warning.Add(IDS_LIST_NOT_READ, m_strKeyPath,
                        m_strKeyPath.IsEmpty() ? ERROR_NOT_ENOUGH_MEMORY : key.GetError());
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
    BOOL bAutoListed = FALSE;
    BOOL bRowRefused = FALSE;
    char szName[kTextBufferSize];
    int nRows = 0;
    LONG nIndex = 0;
    for (; key.EnumValueName(nIndex, szName, kTextBufferSize); ++nIndex)
    {
        if (strAuto.CompareNoCase(szName) == 0)
            bAutoListed = TRUE;
        if (szName[0] == '\0' || strHotKey.CompareNoCase(szName) == 0 || strAuto.CompareNoCase(szName) == 0)
            continue;

        key.SetValueName(szName);
        const DWORD dwType = ReadValueText(key, szData, kTextBufferSize) >= 0 ? key.GetType() : REG_NONE;
        if (strDebugger.CompareNoCase(szName) == 0)
        {
            bDebuggerListed = TRUE;
            m_bCurrentDebuggerKnown = IsTextType(dwType) && m_strCurrentDebugger.SetString(szData);
            m_dwCurrentDebuggerType = dwType;
        }

        // A row the list view could not take whole is left out: the list is
        // the only copy of what "&Set" writes.
        const int nRow = m_listDebuggers.InsertItem(nRows, szName, dwType);
        BOOL bWhole = nRow >= 0;
        if (bWhole &&
            !m_listDebuggers.SetItemText(nRow, 1, IsTextType(dwType) ? szData : static_cast<LPCSTR>(strUnreadable)))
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
        // The enumeration also ends at a name too long for its buffer, so a
        // "Debugger" that it did not reach may be there all the same: only a
        // key without one has no active command line.
        key.SetValueName(strDebugger);
        m_bCurrentDebuggerKnown = key.IsValueAbsent() && m_strCurrentDebugger.SetString("");
        m_dwCurrentDebuggerType = REG_NONE;
    }

    key.SetValueName(strAuto);
    ReadAuto(key, bAutoListed, warning);

    UpdateData(FALSE);
    key.Close();
}

void CAeDebugDlg::ReadAuto(CRegistryKey& key, BOOL bListed, CWarning& warning)
{
    DWORD dwAuto = 0;
    if (key.ReadNumber(&dwAuto))
    {
        m_bAllowSelection = dwAuto == 0;
        m_bAutoIsNumber = TRUE;
        return;
    }
    char szAuto[kTextBufferSize];
    const LONG nRead = ReadValueText(key, szAuto, kTextBufferSize);
    if (nRead > 0)
        m_bAllowSelection = IsCheckedForAuto(szAuto);
    const DWORD dwError = key.GetError();
    // A key without "Auto" is an ordinary one: Windows then asks first. One
    // that the enumeration met was there, whatever the read answers.
    const BOOL bAbsent = !bListed && dwError == ERROR_FILE_NOT_FOUND;
    if (nRead >= 0 || bAbsent)
    {
        m_bAutoIsNumber = FALSE;
        return;
    }
    // A value too long for the buffer is not refused by Windows: its words
    // ("More data is available") would mislead.
    warning.Add(IDS_LIST_AUTO_UNREADABLE, "", dwError == ERROR_MORE_DATA ? ERROR_SUCCESS : dwError);
}

void CAeDebugDlg::OnOK()
{
    CString strAuto;
    CString strPrevious;
    CString strDebugger;
    const BOOL bNames = strAuto.LoadString(IDS_VALUE_AUTO) && strPrevious.LoadString(IDS_VALUE_PREVIOUS) &&
                        strDebugger.LoadString(IDS_VALUE_DEBUGGER);

    UpdateData(TRUE);

    CWarning warning;
    CRegistryKey key;
    if (!bNames || m_strKeyPath.IsEmpty())
    {
        warning.Add(IDS_SET_NOTHING_CHANGED, "", ERROR_NOT_ENOUGH_MEMORY);
        warning.Show(*this);
        return;
    }
    if (!OpenAeDebugKey(key, kSetAccess))
    {
        if (key.GetError() == ERROR_FILE_NOT_FOUND)
            warning.Add(IDS_SET_KEY_MISSING, m_strKeyPath);
        else
            warning.Add(IDS_SET_NOT_OPENED, m_strKeyPath, key.GetError());
        warning.Show(*this);
        return;
    }

    key.SetValueName(strAuto);
    if (!WriteAuto(key, m_bAllowSelection, m_bAutoIsNumber))
        warning.Add(IDS_SET_AUTO_REFUSED, "", key.GetError());

    const BOOL bChanged = SetSelectedCommandLine(key, strPrevious, strDebugger, warning);
    key.Close();
    // What the listing cannot do is told in Set's own message box.
    if (bChanged)
        RefreshDebuggerList(warning);
    warning.Show(*this);
}

BOOL CAeDebugDlg::SetSelectedCommandLine(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger,
                                         CWarning& warning)
{
    const int nSelected = m_listDebuggers.GetNextItem(-1, LVNI_SELECTED);
    if (nSelected < 0)
        return FALSE;

    // A command line that the listing could not read whole is never written,
    // and an active one that it does not know is never overwritten.
    char szSelected[kTextBufferSize];
    const LPARAM lType = m_listDebuggers.GetItemData(nSelected);
    if (!IsTextType(lType) || !m_listDebuggers.GetItemText(nSelected, 1, szSelected, kTextBufferSize))
    {
        char szName[kTextBufferSize];
        m_listDebuggers.GetItemText(nSelected, 0, szName, kTextBufferSize);
        warning.Add(IDS_SET_ROW_UNREADABLE, szName);
        return FALSE;
    }
    if (!m_bCurrentDebuggerKnown)
    {
        warning.Add(IDS_SET_ACTIVE_UNKNOWN);
        return FALSE;
    }

    // Another program may have changed "Debugger" since the list was read.
    // Its command line is not saved from the list's memory of an older one:
    // the list is read again instead, for the user to choose anew. This
    // comes first: the row that the list shows as active may be so no more.
    key.SetValueName(pszDebugger);
    if (!HoldsWhatWasListed(key, m_strCurrentDebugger, m_dwCurrentDebuggerType))
    {
        warning.Add(IDS_SET_DEBUGGER_CHANGED);
        return TRUE;
    }

    // Letters differ in meaning in a command line (a debugger's -g and -G),
    // and text with variables is read otherwise than the same text without:
    // only the same bytes of the same type are the active command line.
    const DWORD dwType = static_cast<DWORD>(lType);
    if (m_strCurrentDebugger.Compare(szSelected) == 0 &&
        (m_strCurrentDebugger.IsEmpty() || m_dwCurrentDebuggerType == dwType))
        return FALSE;

    // The active command line is replaced only once it is safe in "Previous
    // debugger", in its own type. With none active there is nothing to save,
    // and the previous one stays.
    if (!m_strCurrentDebugger.IsEmpty())
    {
        key.SetValueName(pszPrevious);
        if (!key.WriteText(m_strCurrentDebugger, m_dwCurrentDebuggerType))
        {
            warning.Add(IDS_SET_PREVIOUS_REFUSED, "", key.GetError());
            return FALSE;
        }
    }
    key.SetValueName(pszDebugger);
    // Until the list is read again, the key holds what was just written.
    if (key.WriteText(szSelected, dwType))
    {
        m_bCurrentDebuggerKnown = m_strCurrentDebugger.SetString(szSelected);
        m_dwCurrentDebuggerType = dwType;
    }
    else
    {
        warning.Add(m_strCurrentDebugger.IsEmpty() ? IDS_SET_DEBUGGER_REFUSED : IDS_SET_DEBUGGER_REFUSED_SAVED, "",
                    key.GetError());
    }
    return TRUE;
}
