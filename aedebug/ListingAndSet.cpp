// The listing of the registered debuggers (RefreshDebuggerList) and "&Set"
// (OnOK): the two operations of the main dialog that read and write the
// AeDebug key.
#include "AeDebugDlg.h"

#include "ValueText.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>

namespace
{
// Name, data and list cells pass through buffers of this size.
const int kTextBufferSize = 260;

// "Auto" for the check box: checked, Windows asks the user before it starts
// the debugger ("0"); unchecked, it starts it at once ("1"). Only "0" read
// back checks the box.
const char kAutoAskFirst[] = "0";
const char kAutoStartAtOnce[] = "1";

BOOL IsCheckedForAuto(LPCSTR pszAuto)
{
    return strcmp(pszAuto, kAutoAskFirst) == 0;
}

LPCSTR AutoForCheck(BOOL bChecked)
{
    return bChecked == 1 ? kAutoAskFirst : kAutoStartAtOnce;
}

// Marks, in a row's item data, a command line that was read whole as text.
// Any other item data, or none, keeps "&Set" from writing the row.
const LPARAM kRowReadable = 1;

// Whether "Debugger", the value that key addresses, still holds what the
// last listing found there: the same text, or no text when it found none.
bool HoldsWhatWasListed(CRegistryKey& key, LPCSTR pszListed)
{
    char szNow[kTextBufferSize];
    if (ReadValueText(key, szNow, kTextBufferSize) >= 0)
        return strcmp(szNow, pszListed) == 0;
    return *pszListed == '\0' && key.IsValueAbsent();
}
}

BOOL CAeDebugDlg::OpenAeDebugKey(CRegistryKey& key) const
{
    key.SetRoot(HKEY_LOCAL_MACHINE);
    // An empty path would open HKEY_LOCAL_MACHINE itself.
    return !m_strKeyPath.IsEmpty() && key.OpenSubKey(m_strKeyPath);
}

void CAeDebugDlg::RefreshDebuggerList()
{
    // Each name is needed: an empty one would address the key's unnamed value.
    CString strHotKey;
    CString strAuto;
    CString strDebugger;
    CString strUnreadable;
    if (!strHotKey.LoadString(IDS_VALUE_HOTKEY) || !strAuto.LoadString(IDS_VALUE_AUTO) ||
        !strDebugger.LoadString(IDS_VALUE_DEBUGGER) || !strUnreadable.LoadString(IDS_UNREADABLE_VALUE))
        return;

    CRegistryKey key;
    char szData[kTextBufferSize] = {};
    if (!OpenAeDebugKey(key))
        return;

    // Drawn once, complete: a list view that redraws as each row comes
    // takes many times as long to fill.
    m_listDebuggers.SetRedraw(FALSE);
    m_listDebuggers.DeleteAllItems();

    BOOL bDebuggerListed = FALSE;
    char szName[kTextBufferSize];
    int nRows = 0;
    for (LONG nIndex = 0; key.EnumValueName(nIndex, szName, kTextBufferSize); ++nIndex)
    {
        if (szName[0] == '\0' || strHotKey.CompareNoCase(szName) == 0 || strAuto.CompareNoCase(szName) == 0)
            continue;

        key.SetValueName(szName);
        const bool bReadable = ReadValueText(key, szData, kTextBufferSize) >= 0;
        if (strDebugger.CompareNoCase(szName) == 0)
        {
            bDebuggerListed = TRUE;
            m_bCurrentDebuggerKnown = bReadable && m_strCurrentDebugger.SetString(szData);
        }

        // A row the list view could not take whole is left out: the list is
        // the only copy of what "&Set" writes.
        const int nRow = m_listDebuggers.InsertItem(nRows, szName, bReadable ? kRowReadable : 0);
        if (nRow < 0)
            continue;
        if (!m_listDebuggers.SetItemText(nRow, 1, bReadable ? szData : static_cast<LPCSTR>(strUnreadable)))
        {
            m_listDebuggers.DeleteItem(nRow);
            continue;
        }
        ++nRows;
    }
    m_listDebuggers.SetRedraw(TRUE);
    m_listDebuggers.Invalidate();

    if (!bDebuggerListed)
    {
        // The enumeration also ends at a name too long for its buffer, so a
        // "Debugger" that it did not reach may be there all the same: only a
        // key without one has no active command line.
        key.SetValueName(strDebugger);
        m_bCurrentDebuggerKnown = key.IsValueAbsent() && m_strCurrentDebugger.SetString("");
    }

    key.SetValueName(strAuto);
    if (ReadValueText(key, szData, kTextBufferSize) > 0)
        m_bAllowSelection = IsCheckedForAuto(szData);

    UpdateData(FALSE);
    key.Close();
}

void CAeDebugDlg::OnOK()
{
    CString strAuto;
    CString strPrevious;
    CString strDebugger;
    const BOOL bNames = strAuto.LoadString(IDS_VALUE_AUTO) && strPrevious.LoadString(IDS_VALUE_PREVIOUS) &&
                        strDebugger.LoadString(IDS_VALUE_DEBUGGER);

    UpdateData(TRUE);

    CRegistryKey key;
    if (!bNames || !OpenAeDebugKey(key))
        return;

    key.SetValueName(strAuto);
    key.WriteString(AutoForCheck(m_bAllowSelection));

    const int nSelected = m_listDebuggers.GetNextItem(-1, LVNI_SELECTED);
    if (nSelected < 0)
        return;

    // A command line that the listing could not read whole is never written,
    // and an active one that it does not know is never overwritten.
    if (m_listDebuggers.GetItemData(nSelected) != kRowReadable || !m_bCurrentDebuggerKnown)
        return;

    char szSelected[kTextBufferSize];
    if (!m_listDebuggers.GetItemText(nSelected, 1, szSelected, kTextBufferSize) ||
        m_strCurrentDebugger.CompareNoCase(szSelected) == 0)
        return;

    // Another program may have changed "Debugger" since the list was read.
    // Its command line is not saved from the list's memory of an older one:
    // the list is read again instead, for the user to choose anew.
    key.SetValueName(strDebugger);
    if (!HoldsWhatWasListed(key, m_strCurrentDebugger))
    {
        key.Close();
        RefreshDebuggerList();
        return;
    }

    // The active command line is replaced only once it is safe in "Previous
    // debugger". With none active there is nothing to save, and the previous
    // one stays.
    if (!m_strCurrentDebugger.IsEmpty())
    {
        key.SetValueName(strPrevious);
        if (!key.WriteString(m_strCurrentDebugger))
            return;
    }
    key.SetValueName(strDebugger);
    // Until the list is read again, the key holds what was just written.
    if (key.WriteString(szSelected))
        m_bCurrentDebuggerKnown = m_strCurrentDebugger.SetString(szSelected);

    key.Close();
    RefreshDebuggerList();
}
