// "&Set": the check box stored in "Auto", and the selected row's command
// line made the active one, the one it replaces kept as "Previous debugger".
#include "AeDebugDlg.h"

#include "RowData.h"
#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "registry/StoredValue.h"
#include "res/resource.h"

#include <cwchar>

namespace
{
// "Debugger" is read again before it is replaced.
const REGSAM kSetAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

// Whether "Debugger", the value that key addresses, still holds the active
// command line as the last listing found it or the last "&Set" wrote it.
// When it could not be read at all, dwNotRead tells why, and nothing is
// known to have changed.
bool HoldsTheKnownLine(CRegistryKey& key, const CCurrentDebugger& known, DWORD& dwNotRead)
{
    char szNow[kTextBufferSize];
    const ValueRead read = ReadValue(key, szNow, kTextBufferSize);
    dwNotRead = read == kReadRefused ? key.GetError() : ERROR_SUCCESS;
    if (read == kReadRefused)
        return false;
    return known.IsStill(read == kReadText, szNow, key.GetType(), read == kReadAbsent);
}

// The sentence that tells why the row's command line cannot be set, by the
// row's item data.
UINT WhyNotWritable(LPARAM lRow)
{
    static const struct
    {
        LPARAM lRow;
        UINT nID;
    } kReasons[] = {
        { kNameNotInCodePage, IDS_SET_NAME_UNREADABLE },
        { kNameWithZero, IDS_SET_NAME_WITH_ZERO },
        { kValueNotRead, IDS_SET_ROW_NOT_READ },
    };
    for (const auto& reason : kReasons)
        if (reason.lRow == lRow)
            return reason.nID;
    return IDS_SET_ROW_UNREADABLE;
}

// Tells that what a value held, kept before it was replaced, is in the key
// no more (Windows refused to put it back, for dwError), and holds it as
// the message's last paragraph, for the user to copy out of the box: text
// as it is, other data, and text that would be cut short at a zero
// character, as their bytes in hexadecimal. Its type is named:
// a REG_EXPAND_SZ command line typed back as plain text no longer starts.
void TellLost(const CStoredValue& value, DWORD dwError, CWarning& warning)
{
    WCHAR szType[24];
    GetTypeName(value.GetType(), szType);
    const DWORD cbData = value.GetSize();
    const LPCWSTR pszStored = reinterpret_cast<LPCWSTR>(value.GetData());
    const int cchAll = static_cast<int>(cbData / sizeof(WCHAR));
    const int cchStored = static_cast<int>(wcsnlen(pszStored, static_cast<size_t>(cchAll)));
    // Text is shown as text only when that leaves nothing out: no character
    // after a zero one but zeros, and no half of a character at the end.
    const bool bTextType = value.GetType() == REG_SZ || value.GetType() == REG_EXPAND_SZ;
    bool bText = bTextType && cbData % sizeof(WCHAR) == 0;
    for (int i = cchStored; bText && i < cchAll; ++i)
        bText = pszStored[i] == L'\0';
    // Nothing to copy: an empty last paragraph would leave the one before it
    // to pass for the line.
    const bool bEmpty = bText ? cchStored == 0 : cbData == 0;
    warning.AddWide(bEmpty ? IDS_SET_PREVIOUS_LOST_EMPTY : IDS_SET_PREVIOUS_LOST, szType, dwError);
    if (bEmpty)
        return;
    if (bTextType && !bText)
        warning.AddWide(IDS_SET_LOST_AS_BYTES, L"");
    const int cchLeftOut =
        bText ? warning.SetLastParagraph(pszStored, cchStored) : warning.SetLastBytes(value.GetData(), cbData);
    if (cchLeftOut > 0)
    {
        WCHAR szLeftOut[16];
        wsprintfW(szLeftOut, L"%d", cchLeftOut);
        warning.AddWide(IDS_SET_LOST_CUT, szLeftOut);
    }
}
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
        warning.Add(IDS_SET_NOTHING_CHANGED, "", kOutOfMemory);
        warning.Show(*this);
        return;
    }
    if (!OpenAeDebugKey(key, kSetAccess))
    {
        if (key.GetError() == ERROR_FILE_NOT_FOUND)
            warning.AddForKey(IDS_SET_KEY_MISSING);
        else
            warning.AddForKey(IDS_SET_NOT_OPENED, key.GetError());
        warning.Show(*this);
        return;
    }

    key.SetValueName(strAuto);
    BOOL bListAgain = FALSE;
    switch (m_auto.Write(key, m_bAllowSelection))
    {
    case CAutoValue::kRefused:
        warning.Add(IDS_SET_AUTO_REFUSED, "", key.GetError());
        break;
    case CAutoValue::kChangedMeanwhile:
        // Another program's value is not written over unasked: the list is
        // read again, for the box to show it.
        warning.Add(IDS_SET_AUTO_CHANGED);
        bListAgain = TRUE;
        break;
    default:
        break;
    }

    if (SetSelectedCommandLine(key, strPrevious, strDebugger, warning))
        bListAgain = TRUE;
    key.Close();
    // What the listing cannot do is told in Set's own message box.
    if (bListAgain)
        RefreshDebuggerList(warning);
    warning.Show(*this);
}

BOOL CAeDebugDlg::SetSelectedCommandLine(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger,
                                         CWarning& warning)
{
    const int nSelected = m_listDebuggers.GetNextItem(-1, LVNI_SELECTED);
    if (nSelected < 0)
        return FALSE;

    // A command line that the listing could not read whole is never written;
    // the message names its row. The list view may not give back either.
    char szSelected[kTextBufferSize];
    char szName[kTextBufferSize];
    LPARAM lType = REG_NONE;
    const BOOL bGiven = m_listDebuggers.GetItemData(nSelected, lType);
    const BOOL bText = IsTextType(lType);
    if (!bGiven || !(bText ? m_listDebuggers.GetItemText(nSelected, 1, szSelected, kTextBufferSize)
                           : m_listDebuggers.GetItemText(nSelected, 0, szName, kTextBufferSize)))
    {
        warning.Add(IDS_SET_ROW_NOT_GIVEN);
        return FALSE;
    }
    if (!bText)
    {
        warning.Add(WhyNotWritable(lType), szName);
        return FALSE;
    }

    // Another program may have changed "Debugger" since the list was read.
    // Its command line is not saved from the list's memory of an older one:
    // the list is read again instead, for the user to choose anew. This
    // comes first: the row that the list shows as active may be so no more.
    key.SetValueName(pszDebugger);
    if (!m_currentDebugger.IsKnown())
    {
        // Unknown to the listing; it may be readable now, after another
        // program mended it.
        char szNow[kTextBufferSize];
        const ValueRead read = ReadValue(key, szNow, kTextBufferSize);
        if (read == kReadText || read == kReadAbsent)
        {
            // One that the listing could not read at all is not known to
            // have changed.
            warning.Add(m_currentDebugger.GetReadError() != ERROR_SUCCESS ? IDS_SET_DEBUGGER_NOT_LISTED
                                                                           : IDS_SET_DEBUGGER_CHANGED);
            return TRUE;
        }
        // A value too long or not text is no refusal of Windows'.
        warning.Add(IDS_SET_ACTIVE_UNKNOWN, "", read == kReadRefused ? key.GetError() : ERROR_SUCCESS);
        return FALSE;
    }
    DWORD dwNotRead = ERROR_SUCCESS;
    if (!HoldsTheKnownLine(key, m_currentDebugger, dwNotRead))
    {
        if (dwNotRead != ERROR_SUCCESS)
        {
            warning.Add(IDS_SET_ACTIVE_UNKNOWN, "", dwNotRead);
            return FALSE;
        }
        warning.Add(IDS_SET_DEBUGGER_CHANGED);
        return TRUE;
    }

    const DWORD dwType = static_cast<DWORD>(lType);
    if (m_currentDebugger.IsSameAs(szSelected, dwType))
        return FALSE;
    return ReplaceDebugger(key, pszPrevious, pszDebugger, szSelected, dwType, warning);
}

BOOL CAeDebugDlg::ReplaceDebugger(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger, LPCSTR pszSelected,
                                  DWORD dwType, CWarning& warning)
{
    // With none active there is nothing to save, and the previous one stays.
    if (m_currentDebugger.IsNone())
    {
        key.SetValueName(pszDebugger);
        if (!key.WriteText(pszSelected, dwType))
        {
            warning.Add(IDS_SET_DEBUGGER_REFUSED, "", key.GetError());
            return TRUE;
        }
        m_currentDebugger.Set(pszSelected, dwType);
        return TRUE;
    }

    // The active command line is replaced only once it is safe in "Previous
    // debugger", in its own type; what that held is kept meanwhile, to be
    // put back exactly if Windows then refuses the new "Debugger".
    key.SetValueName(pszPrevious);
    CStoredValue previous;
    if (!previous.Keep(key))
    {
        warning.Add(IDS_SET_PREVIOUS_NOT_KEPT, "", previous.GetError());
        return FALSE;
    }
    if (!key.WriteText(m_currentDebugger.GetText(), m_currentDebugger.GetType()))
    {
        warning.Add(IDS_SET_PREVIOUS_REFUSED, "", key.GetError());
        return FALSE;
    }
    key.SetValueName(pszDebugger);
    if (key.WriteText(pszSelected, dwType))
    {
        // Until the list is read again, the key holds what was just written.
        m_currentDebugger.Set(pszSelected, dwType);
        return TRUE;
    }

    const DWORD dwRefused = key.GetError();
    key.SetValueName(pszPrevious);
    // "Previous debugger" that did not exist now holds the command line that
    // "Debugger" still holds: nothing is lost, and no value is deleted.
    if (!previous.Exists())
    {
        warning.Add(IDS_SET_DEBUGGER_REFUSED_SAVED, "", dwRefused);
        return TRUE;
    }
    if (previous.PutBack(key))
    {
        warning.Add(IDS_SET_DEBUGGER_REFUSED_RESTORED, "", dwRefused);
        return FALSE;
    }
    // What it held is then in no value: the message holds it.
    warning.Add(IDS_SET_DEBUGGER_REFUSED, "", dwRefused);
    TellLost(previous, key.GetError(), warning);
    return TRUE;
}
