#pragma once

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
    // Reads "Auto", the value that key addresses, into the check box;
    // bListed: whether the enumeration met it.
    void ReadAuto(CRegistryKey& key, BOOL bListed, CWarning& warning);
    BOOL OpenAeDebugKey(CRegistryKey& key, REGSAM samDesired) const;
    // Makes the selected row's command line the active one, on the key that
    // "&Set" opened; adds to warning what it could not do. TRUE when the
    // list must be read again: the key changed, or another program had
    // changed it.
    BOOL SetSelectedCommandLine(CRegistryKey& key, LPCSTR pszPrevious, LPCSTR pszDebugger, CWarning& warning);

    void OnPaint();
    HCURSOR OnQueryDragIcon();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strCurrentDebugger;
    CString m_strKeyPath;
    CListCtrl m_listDebuggers;
    BOOL m_bAllowSelection;
    HICON m_hIcon;
    // Whether the last listing learnt what "Debugger" holds; an empty
    // m_strCurrentDebugger then means that the key holds no active command
    // line. FALSE when the listing could not read "Debugger" whole, did not
    // reach it, had no memory for it, or has not run: "&Set" then leaves
    // "Debugger" and "Previous debugger" alone.
    BOOL m_bCurrentDebuggerKnown;
    // The type of "Debugger" as that listing found it, REG_SZ or
    // REG_EXPAND_SZ: "Previous debugger" takes it, so that text with
    // variables still has them expanded when it is restored. REG_NONE when
    // there is no active command line.
    DWORD m_dwCurrentDebuggerType;
    // Whether the last listing that could read "Auto" found a REG_DWORD.
    BOOL m_bAutoIsNumber;
};
