#pragma once

#include "AutoValue.h"
#include "CurrentDebugger.h"
#include "ValueText.h"
#include "framework/Afx.h"

class CRegistryKey;
class CWarning;

// The main dialog: the registered debuggers of the AeDebug key, "Auto" as a
// check box, and "&Set" to make the selected command line the active one.
class CAeDebugDlg : public CDialog
{
public:
    explicit CAeDebugDlg(CWnd* pParent = NULL);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void InitListColumns();
    void RefreshDebuggerList();
    // The listing, which adds to warning what it could not do: the list may
    // then be incomplete, or the check box not what "Auto" holds.
    void RefreshDebuggerList(CWarning& warning);
    // The active command line from "Debugger", named pszDebugger, the value
    // that key addresses, when the enumeration did not reach it; adds to
    // warning when it could not be read.
    void ReadUnlistedDebugger(CRegistryKey& key, LPCSTR pszDebugger, CWarning& warning);
    // Takes what the read of "Debugger" that key made into pszData found as
    // the active command line. Answers why it could not be read, Windows'
    // refusal or kOutOfMemory, or ERROR_SUCCESS.
    DWORD TakeActiveLine(ValueRead read, const CRegistryKey& key, LPCSTR pszData);
    BOOL OpenAeDebugKey(CRegistryKey& key, REGSAM samDesired) const;
    // Makes the selected row's command line the active one, on the key that
    // "&Set" opened; adds to warning what it could not do. TRUE when the
    // list must be read again: the key changed, or another program had
    // changed it.
    BOOL SetSelectedCommandLine(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger, CWarning& warning);
    // Replaces the active command line with pszSelected of dwType: saves it
    // as "Previous debugger" first and, when Windows refuses the new one,
    // puts "Previous debugger" back as it was. TRUE when the key changed.
    BOOL ReplaceDebugger(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger, LPCSTR pszSelected, DWORD dwType,
                         CWarning& warning);

    void OnPaint();
    HCURSOR OnQueryDragIcon();

    DECLARE_MESSAGE_MAP()

private:
    // The active command line as the last listing found it, or as the last
    // "&Set" wrote it. Not known when the listing could not read "Debugger"
    // whole, had no memory for it, or has not run: "&Set" then reads it
    // again before it replaces anything.
    CCurrentDebugger m_currentDebugger;
    CString m_strKeyPath;
    CListCtrl m_listDebuggers;
    BOOL m_bAllowSelection;
    HICON m_hIcon;
    // "Auto" as the last listing read it, or the last "&Set" wrote it, and
    // the box as either left it.
    CAutoValue m_auto;
};
