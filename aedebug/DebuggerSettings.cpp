// The two operations of the main dialog that read and write the AeDebug key.
#include "AeDebugDlg.h"

#include "ValueText.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>

namespace
{
// Name, data and list cells pass through buffers of this size.
const int kTextBufferSize = 260;

// Marks, in a row's item data, a command line that could not be read whole as text.
const LPARAM kRowUnreadable = 1;

bool IsSameText(LPCSTR pszA, LPCSTR pszB)
{
    return CString(pszA).CompareNoCase(pszB) == 0;
}
}

void CAeDebugDlg::RefreshDebuggerList()
{
    CString strHotKey;
    CString strAuto;
    CString strDebugger;
    CString strUnreadable;
    strHotKey.LoadString(IDS_VALUE_HOTKEY);
    strAuto.LoadString(IDS_VALUE_AUTO);
    strDebugger.LoadString(IDS_VALUE_DEBUGGER);
    strUnreadable.LoadString(IDS_UNREADABLE_VALUE);

    CRegistryKey key;
    key.SetRoot(HKEY_LOCAL_MACHINE);
    char szData[kTextBufferSize] = {};
    if (!key.OpenSubKey(m_strKeyPath))
        return;

    m_listDebuggers.DeleteAllItems();

    char szName[kTextBufferSize];
    int nRows = 0;
    for (LONG nIndex = 0; key.EnumValueName(nIndex, szName, kTextBufferSize); ++nIndex)
    {
        if (szName[0] == '\0' || IsSameText(szName, strHotKey) || IsSameText(szName, strAuto))
            continue;

        key.SetValueName(szName);
        const bool bReadable = ReadValueText(key, szData, kTextBufferSize) >= 0;

        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = nRows;
        item.pszText = szName;
        item.lParam = bReadable ? 0 : kRowUnreadable;
        m_listDebuggers.InsertItem(&item);

        item.mask = LVIF_TEXT;
        item.iSubItem = 1;
        item.pszText = bReadable ? szData : strUnreadable.GetBuffer(0);
        m_listDebuggers.SetItem(&item);

        if (IsSameText(szName, strDebugger))
        {
            m_strCurrentDebugger = bReadable ? szData : "";
            m_bCurrentDebuggerUnreadable = !bReadable;
        }
        ++nRows;
    }

    key.SetValueName(strAuto);
    if (ReadValueText(key, szData, kTextBufferSize) > 0)
        m_bAllowSelection = strcmp(szData, "0") == 0;

    UpdateData(FALSE);
    key.Close();
}

void CAeDebugDlg::OnOK()
{
    CString strAuto;
    CString strPrevious;
    CString strDebugger;
    strAuto.LoadString(IDS_VALUE_AUTO);
    strPrevious.LoadString(IDS_VALUE_PREVIOUS);
    strDebugger.LoadString(IDS_VALUE_DEBUGGER);

    UpdateData(TRUE);

    CRegistryKey key;
    key.SetRoot(HKEY_LOCAL_MACHINE);
    if (!key.OpenSubKey(m_strKeyPath))
        return;

    key.SetValueName(strAuto);
    key.WriteString(m_bAllowSelection == 1 ? "0" : "1");

    const int nSelected = m_listDebuggers.GetNextItem(-1, LVNI_SELECTED);
    if (nSelected < 0)
        return;

    // A command line the listing could not read whole, in the row or in
    // "Debugger" itself, is never written and never overwritten.
    if (m_listDebuggers.GetItemData(nSelected) == kRowUnreadable || m_bCurrentDebuggerUnreadable)
        return;

    char szSelected[kTextBufferSize];
    m_listDebuggers.GetItemText(nSelected, 1, szSelected, kTextBufferSize);
    if (IsSameText(szSelected, m_strCurrentDebugger))
        return;

    key.SetValueName(strPrevious);
    key.WriteString(m_strCurrentDebugger);
    key.SetValueName(strDebugger);
    key.WriteString(szSelected);

    key.Close();
    RefreshDebuggerList();
}
